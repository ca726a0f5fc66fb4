// The other exported functions, and the media agent's subclient and the tie
// to a global dedup policy on their own.
#include <gtest/gtest.h>

#include <string>

#include "Db/Proc/archCopyUseGlobalDedupe.h"
#include "platform/db/DBFaults.h"
#include "service/datapath/PipeConfigMsgs.h"
#include "service/policycreation/LibraryPolicyCreation.h"
#include "tests/service/policycreation/entry/EntryTestKit.h"

namespace entrytest {
namespace {

using ExportsTest = EntryTest;

TEST_F(ExportsTest, ExcludeFromERReadsPoolAndLibraryAndIgnoresFailedReads) {
    // Library 9 differs from library 5, to which pool 7 belongs. Pool and library are passed
    // separately, so the cases can pair them freely and test each reading alone.
    sql("INSERT INTO MMLibrary (LibraryId, UsageKind) VALUES (9, 4)");
    struct Case {
        const char* what;
        int mediaType, drivePoolId, libraryId, flags;
        bool excluded;
    };
    // Flag 0x1 counts for disk only, the NDMP pool for tape only, and the library's mark is tested
    // with disk. A pool or library that is not found leaves the policy included.
    const Case cases[] = {
        {"disk", kDisk, 7, 5, 0, false},
        {"disk asked to stay out", kDisk, 7, 5, 0x1, true},
        {"disk library of an NDMP pool: the pool is not read", kDisk, 8, 5, 0, false},
        {"tape on an NDMP pool", kTape, 8, 5, 0, true},
        {"tape ignores flag 0x1", kTape, 7, 5, 0x1, false},
        {"library marked out", kDisk, 7, 9, 0, true},
        {"missing drive pool", kTape, 99, 5, 0, false},
        {"missing library", kTape, 7, 99, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExcludeFromER(c.mediaType, c.drivePoolId, c.libraryId, c.flags, nullptr), c.excluded) << c.what;
}

TEST_F(ExportsTest, AnalyticsPolicyIsCreatedOnceWithItsCopyOnMediaAgent2) {
    EXPECT_EQ(zkaCreateAnalyticsPolicy(nullptr), 0);
    const long long policy = policyId("Analytics Policy");
    // The queries below are built from this id, so the test stops here if there is no policy.
    ASSERT_GT(policy, 0);
    const std::string row = " FROM archGroup WHERE id = " + std::to_string(policy);
    EXPECT_EQ(number("SELECT type" + row), 4);
    EXPECT_EQ(number("SELECT maxStreams" + row), 1);
    const long long copy = copyOf(policy, "Primary");
    ASSERT_GT(copy, 0);
    // 16896 is 0x4200 in decimal: both bits must be set. The next check widens the mask to the low
    // fifteen bits and leaves higher ones open.
    EXPECT_EQ(copyColumn(copy, "flags & 16896"), 0x4200);
    EXPECT_EQ(copyColumn(copy, "flags & 0x7FFF"), 0x4200);  // no other of the low flags
    EXPECT_EQ(rule(copy, "fullCycles"), -1);
    EXPECT_EQ(rule(copy, "retentionDays"), 15);
    EXPECT_EQ(defaultCopy(policy), copy);
    EXPECT_EQ(dataPaths(copy, "DrivePoolId = 0 AND HostClientId = 2 AND SpareGroupId = 0 AND Flag = 1 AND "
                              "IsHardwareCompressed = 0"),
              1);

    // Calling again succeeds and adds neither a policy nor a copy, so a caller need not check for
    // the policy first.
    EXPECT_EQ(zkaCreateAnalyticsPolicy(nullptr), 0);  // one exists now
    EXPECT_EQ(count("archGroup WHERE type = 4"), 1);
    EXPECT_EQ(count("archGroupCopy"), 1);
}

TEST_F(ExportsTest, AnalyticsPolicyThatCannotBeWrittenIsAFailure) {
    // The trigger makes the catalogue refuse the policy row. The creation must report that and not
    // go on to write a copy without a policy.
    sql("CREATE TRIGGER refusePolicy BEFORE INSERT ON archGroup BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_NE(zkaCreateAnalyticsPolicy(nullptr), 0);
    EXPECT_EQ(count("archGroupCopy"), 0);
}

TEST_F(ExportsTest, AnalyticsPolicyDeletionAsksTheCatalogueFirst) {
    EXPECT_EQ(zkaDeleteAnalyticsPolicy(nullptr), 0);  // none to delete
    sql("INSERT INTO archGroup (id, name, type) VALUES (30, 'Analytics Policy', 4)");
    sql("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (31, 30, 'Primary')");
    // A running job of the policy: the catalogue objects and nothing is deleted.
    sql("INSERT INTO JMJobInfo (jobId, quadrelId, state) VALUES (8, 2, 1)");
    // The two job rows belong together through jobId 8 and quadrelId 2, and dataPolicy 30 ties the
    // job to the policy.
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, dataPolicy) VALUES (8, 2, 30)");
    // A refused deletion also returns 0, so only the remaining row shows that the policy was kept.
    EXPECT_EQ(zkaDeleteAnalyticsPolicy(nullptr), 0);
    EXPECT_EQ(count("archGroup WHERE id = 30"), 1);

    // Removing this row alone ends the objection; the backup job row still names policy 30.
    sql("DELETE FROM JMJobInfo");
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(zkaDeleteAnalyticsPolicy(&tran), 0);
    EXPECT_TRUE(tran.isActive());  // the caller's transaction is the caller's to end
    // The rollback must bring the policy back, which shows that the deletion did not commit on its
    // own. The same deletion without a transaction then lasts.
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(count("archGroup WHERE id = 30"), 1);

    EXPECT_EQ(zkaDeleteAnalyticsPolicy(nullptr), 0);
    EXPECT_EQ(count("archGroup WHERE id = 30"), 0);
    EXPECT_EQ(count("archGroupCopy WHERE archGroupId = 30"), 0);
}

TEST_F(ExportsTest, MangledInterfacePairsOfANamedClient) {
    char known[] = "ma1";
    char unknown[] = "nobody";
    ZKA_GetMangledDIPListReq_t req;
    ZKA_GetMangledDIPListResp_t resp;
    req.srcClientName = known;
    // A known client without any pairs is a success with an empty list and a null pointer, whereas
    // a name the catalogue does not have is an error.
    EXPECT_EQ(zkaGetMangledDIPList(&req, &resp), 0);
    EXPECT_EQ(resp.count, 0u);
    EXPECT_EQ(resp.entries, nullptr);
    req.srcClientName = unknown;
    EXPECT_EQ(zkaGetMangledDIPList(&req, &resp), 0x10000001);
}

TEST_F(ExportsTest, MediaAgentDefaultSubclientTakesTheNewPolicyOnlyWhenItHasNone) {
    sql("INSERT INTO APP_Client (id, name) VALUES (7, 'ma''2')");
    // Ahead of 101 by id: a subclient of another name, one with log policy 2 and one with data policy 2.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, subclientName, dataArchGrpID, logArchGrpID) VALUES "
        "(98, 3, 106, 'other', 0, 0), (99, 3, 106, 'default', 0, 2), (100, 3, 106, 'default', 2, 0), "
        "(101, 3, 106, 'default', 1, 1), (102, 3, 106, 'default', 0, 0), (103, 3, 106, 'other', 0, 0), "
        "(104, 7, 106, 'default', 12, 0), (105, 7, 33, 'default', 0, 0)");
    // Shows both policies as "data/log", for example "2/0".
    auto policies = [&](int id) {
        return catalog.text("SELECT dataArchGrpID || '/' || logArchGrpID FROM APP_Application WHERE id = " +
                            std::to_string(id));
    };
    // Policy ids 0 and 1 both count as having none, in the data and the log column alike.
    // Subclient 98 fails on its name, 99 on log policy 2 and 100 on data policy 2, so 101 with 1/1
    // is the first by id to qualify.
    EXPECT_EQ(amhx::policycreation::associateMediaAgentSubclient(hx.log(), "ma1", 40, nullptr), 0);
    EXPECT_EQ(policies(101), "40/40");
    EXPECT_EQ(policies(100), "2/0");
    EXPECT_EQ(policies(102), "0/0");  // the first one only
    EXPECT_EQ(policies(103), "0/0");
    // A name with a quote is matched as it stands; its subclient has a policy already.
    EXPECT_EQ(amhx::policycreation::associateMediaAgentSubclient(hx.log(), "ma'2", 41, nullptr), 0);
    EXPECT_EQ(policies(104), "12/0");
    EXPECT_EQ(policies(105), "0/0");
    // The whole string is taken as one client name, which matches nobody. Finding no subclient is
    // not an error, so the result is 0.
    EXPECT_EQ(amhx::policycreation::associateMediaAgentSubclient(hx.log(), "ma' OR '1'='1", 42, nullptr), 0);
    EXPECT_EQ(count("APP_Application WHERE dataArchGrpID = 42"), 0);

    // Subclient 101 now holds policy 40, which leaves 102 as the next candidate; that is why the
    // message names 102.
    sql("CREATE TRIGGER refuse_update BEFORE UPDATE ON APP_Application BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_NE(amhx::policycreation::associateMediaAgentSubclient(hx.log(), "ma1", 43, nullptr), 0);
    EXPECT_TRUE(log.contains("Failed to associate sp [43] for visual server default subclient [102] for media agent "
                             "[ma1] with error"));
    // The subclients cannot be read: the failure is the call's, none is changed.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    // The code of the failed read is returned unchanged, unlike the case above where no subclient
    // was found and the call succeeded.
    EXPECT_EQ(amhx::policycreation::associateMediaAgentSubclient(hx.log(), "ma1", 44, nullptr), 2011);
    EXPECT_EQ(count("APP_Application WHERE dataArchGrpID = 44"), 0);
    EXPECT_TRUE(log.contains("Failed to find visual server default subclient for media agent [ma1] with error [2011]"));
}

TEST_F(ExportsTest, CopyIsTiedToTheGlobalDedupPolicysPrimaryCopy) {
    // 131360 is 131072 + 256 + 32, so policies 50 and 70 share bit 256 and policy 60 has no flags.
    // Policy 70 differs from 50 in having no default copy to tie to.
    sql("INSERT INTO archGroup (id, name, flags, defaultCopy) VALUES (50, 'GDSP', 131360, 51), "
        "(60, 'Plain', 0, 61), (70, 'No copy', 256, 0)");
    sql("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (51, 50, 'Primary'), (61, 60, 'Primary'), "
        "(81, 10, 'Dependent')");
    struct Case {
        const char* what;
        int copyId, policyId, retVal;
        long long destMediaCopyId;
    };
    // The successful case must stay last: each case reads copy 81 again, and once it is tied to 51
    // the expected 0 of the others would no longer hold.
    const Case cases[] = {
        {"not a global dedup policy", 81, 60, 1, 0},
        {"global dedup policy without primary copy", 81, 70, 1, 0},
        {"no policy", 81, 0, 1, 0},
        {"no such copy", 99, 50, 2, 0},
        {"tied", 81, 50, 0, 51},
    };
    for (const Case& c : cases) {
        ArchCopyUseGlobalDedupe tie(nullptr);
        tie.setValues(c.copyId, c.policyId);
        ASSERT_EQ(getOneRow(tie, false, -1, 0), 0) << c.what;
        // The procedure answers 1 when the policy cannot be used and 2 when the copy does not
        // exist; the call itself returns 0 in both.
        EXPECT_EQ(tie.getDataPtr()->o_retVal, c.retVal) << c.what;
        // Copy 81 is read even when the case names copy 99, to show that a missing copy does not
        // change another one.
        EXPECT_EQ(copyColumn(81, "destMediaCopyId"), c.destMediaCopyId) << c.what;
    }
}

}  // namespace
}  // namespace entrytest
