#include <string>
#include <vector>

#include "service/policy/PolicyLookupRecords.h"
#include "platform/db/DBtran.h"
#include "tests/service/policy/PolicyTestKit.h"

namespace {

using policytest::PolicyTest;

class PolicySubclientsTest : public PolicyTest {};

TEST_F(PolicySubclientsTest, ApplicationsWithArchiveFilesOnAPolicy) {
    sql("INSERT INTO archFile (id, quadrelId, archGroupId, appId) VALUES (1, 2, 10, 502), (2, 2, 10, 500),"
        " (3, 2, 10, 502), (4, 2, 20, 503);");
    GetAppNumsInAgroupArgs_t args;
    args.archGroupId = 10;
    GetAppNumsInAgroupRet_t ret;
    ASSERT_EQ(hx.getAppNumsInArchGroup(&args, &ret), 0);
    EXPECT_EQ(ret.appIds, (std::vector<uint64_t>{500, 502}));

    args.archGroupId = 30;
    GetAppNumsInAgroupRet_t none;
    none.appIds.push_back(1);
    EXPECT_EQ(hx.getAppNumsInArchGroup(&args, &none), 48);
    EXPECT_EQ(none.appIds, (std::vector<uint64_t>{1}));

    args.archGroupId = 10;
    injectFetchFault();
    EXPECT_EQ(hx.getAppNumsInArchGroup(&args, &none), 2);
    // The archive files that cannot be read to their end, or opened in the
    // caller's transaction, fail the count.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2011);
    EXPECT_EQ(hx.getAppNumsInArchGroup(&args, &none), 2);
    EXPECT_TRUE(capture.contains("Error fetching cursor for SP [10]: [injected fault at fetch]"));
    DBtran tran;
    zk::db::faults::injectNext(zk::db::faults::Point::Register, 1025);
    args.tran = &tran;
    EXPECT_EQ(hx.getAppNumsInArchGroup(&args, &none), 2);
    EXPECT_TRUE(capture.contains("Error opening cursor for SP [10]: ["));
    EXPECT_EQ(none.appIds, (std::vector<uint64_t>{1}));
}

// Subclient 500 stays on policy 10; subclients 510 to 517 left it. Each left
// subclient has one job on the primary copy 101; only some still count: a
// finished (status 1, 3 or 14) incremental one does not.
class AppListByCopyTest : public PolicyTest {
protected:
    void SetUp() override {
        PolicyTest::SetUp();
        sql("INSERT INTO APP_uAGType (type, name) VALUES (33, 'File System');"
            "INSERT INTO APP_InstanceName (id, name) VALUES (1, 'DefaultInstance');"
            "INSERT INTO APP_BackupSetName (id, name) VALUES (1, 'defaultBackupSet');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
            " (510, 901, 33, 1, 1, 'no-stats'), (511, 901, 33, 1, 1, 'full-done'),"
            " (512, 901, 33, 1, 1, 'incr-done'), (513, 901, 33, 1, 1, 'already-copied'),"
            " (514, 901, 33, 1, 1, 'disabled'), (515, 901, 33, 1, 1, 'incr-failed'),"
            " (516, 901, 33, 1, 1, 'incr-done-3'), (517, 901, 33, 1, 1, 'incr-done-14');"
            "INSERT INTO JMJobDataStats (jobId, quadrelId, appId, archGrpId, archGrpCopyId, status, disabled) VALUES"
            " (1, 2, 510, 10, 101, 100, 0), (2, 2, 511, 10, 101, 100, 0), (3, 2, 512, 10, 101, 100, 0),"
            " (4, 2, 513, 10, 101, 100, 0), (4, 2, 513, 10, 102, 100, 0), (5, 2, 514, 10, 101, 100, 1),"
            " (6, 2, 515, 10, 101, 100, 0), (7, 2, 516, 10, 101, 100, 0), (8, 2, 517, 10, 101, 100, 0);"
            "INSERT INTO JMBkpStats (jobId, quadrelId, status, bkpLevel) VALUES (2, 2, 1, 1), (3, 2, 1, 2),"
            " (6, 2, 5, 2), (7, 2, 3, 2), (8, 2, 14, 2);");
    }
};

TEST_F(AppListByCopyTest, ListsAssociatedAndDepartedSubclientsThatStillNeedTheCopy) {
    // Departed 518 to 521 finished fulls of levels 64, 128, 1024 and 32768; 522's job is on copy 103, not the
    // primary; 523's row on the primary is not valid; 524's finished incremental and 525's row on copy 102 are
    // of deployment 3. Client 902's subclients are on policy 10: 530 for its logs only.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, dataArchGrpID,"
        " logArchGrpID) VALUES (518, 901, 33, 1, 1, 'full-64', 0, 0), (519, 901, 33, 1, 1, 'full-128', 0, 0),"
        " (520, 901, 33, 1, 1, 'full-1024', 0, 0), (521, 901, 33, 1, 1, 'full-32768', 0, 0),"
        " (522, 901, 33, 1, 1, 'other-copy', 0, 0), (523, 901, 33, 1, 1, 'not-valid', 0, 0),"
        " (524, 901, 33, 1, 1, 'stats-elsewhere', 0, 0), (525, 901, 33, 1, 1, 'copied-elsewhere', 0, 0),"
        " (526, 902, 33, 1, 2, 'bs2', 10, 0), (527, 902, 33, 2, 1, 'inst2', 10, 0),"
        " (528, 902, 29, 1, 1, 'type29', 10, 0), (530, 902, 33, 1, 1, 'log-only', 0, 10);"
        "INSERT INTO JMJobDataStats (jobId, quadrelId, appId, archGrpId, archGrpCopyId, status, disabled) VALUES"
        " (20, 2, 518, 10, 101, 100, 0), (21, 2, 519, 10, 101, 100, 0), (22, 2, 520, 10, 101, 100, 0),"
        " (23, 2, 521, 10, 101, 100, 0), (12, 2, 522, 10, 103, 100, 0), (13, 2, 523, 10, 101, 101, 0),"
        " (14, 2, 524, 10, 101, 100, 0), (15, 2, 525, 10, 101, 100, 0), (15, 3, 525, 10, 102, 100, 0);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, status, bkpLevel) VALUES (20, 2, 1, 64), (21, 2, 1, 128),"
        " (22, 2, 1, 1024), (23, 2, 1, 32768), (14, 3, 1, 2)");
    GetAppListByAGCArgs_t args;
    args.archGroupId = 10;
    args.archGroupCopyId = 102;
    GetAppListByAGCRet_t ret;
    ASSERT_EQ(hx.getAppListByAGC(&args, &ret), 0);
    std::vector<std::string> names;
    for (const auto& app : ret.apps) names.emplace_back(app.subClientName);
    // Ordered by client, type, instance, backup set and subclient id.
    EXPECT_EQ(names, (std::vector<std::string>{"default", "no-stats", "full-done", "incr-failed", "full-64",
                                               "full-128", "full-1024", "full-32768", "stats-elsewhere",
                                               "copied-elsewhere", "type29", "log-only", "bs2", "inst2"}));
    ASSERT_FALSE(ret.apps.empty());
    EXPECT_STREQ(ret.apps[0].clientName, "ma1");
    EXPECT_STREQ(ret.apps[0].appTypeName, "File System");
    EXPECT_STREQ(ret.apps[0].instanceName, "DefaultInstance");
    EXPECT_STREQ(ret.apps[0].backupSetName, "defaultBackupSet");
    EXPECT_EQ(ret.apps[0].subClientId, 500);

    // A policy too wide for its column is never policy 10: no applications.
    GetAppListByAGCArgs_t tooWide = args;
    tooWide.archGroupId = 10 + (1ull << 32);
    GetAppListByAGCRet_t none;
    EXPECT_EQ(hx.getAppListByAGC(&tooWide, &none), 0);
    EXPECT_TRUE(none.apps.empty());

    injectFetchFault();
    EXPECT_EQ(hx.getAppListByAGC(&args, &ret), 2011);
    EXPECT_TRUE(capture.contains("Failed to retrieve applications for archGroup [10] copy [102]"));
}

TEST_F(PolicySubclientsTest, PolicyAndCopyOfAMediaGroup) {
    // Of the streams that group 80 serves, the lowest copy's names the copy.
    sql("INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId, flags) VALUES"
        " (10, 103, 1, 80, 0), (10, 102, 1, 80, 2), (10, 102, 2, 80, 0), (20, 201, 1, 81, 2),"
        " (20, 201, 2, 82, 0x7FFFFFFD);");
    GetAGCByMedGrpArgs_t args;
    args.mediaGroupId = 80;
    GetAGCByMedGrpRet_t ret;
    ASSERT_EQ(hx.getArchGroupCopyByMedGrp(&args, &ret), 0);
    EXPECT_EQ(ret.archGroupId, 10);
    EXPECT_EQ(ret.archGroupCopyId, 102);
    EXPECT_EQ(hx.getArchGroupCopyByMedGrp(&args, nullptr), -1);

    args.mediaGroupId = 81;  // used only by a stream with flag 2
    EXPECT_EQ(hx.getArchGroupCopyByMedGrp(&args, &ret), 100);
    args.mediaGroupId = 82;  // a stream with every other flag
    ASSERT_EQ(hx.getArchGroupCopyByMedGrp(&args, &ret), 0);
    EXPECT_EQ(ret.archGroupCopyId, 201);
    args.mediaGroupId = 80;
    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupCopyByMedGrp(&args, &ret), 2011);
}

TEST_F(PolicySubclientsTest, ERPolicies) {
    std::vector<int> ids{99};
    EXPECT_EQ(hx.getERArchGroupList(ids, nullptr), 0);
    EXPECT_TRUE(ids.empty());

    sql("UPDATE archGroup SET type = 2 WHERE id IN (20, 30)");
    EXPECT_EQ(hx.getERArchGroupList(ids, nullptr), 0);
    EXPECT_EQ(ids, (std::vector<int>{20, 30}));

    injectFetchFault();
    EXPECT_EQ(hx.getERArchGroupList(ids, nullptr), 2);
    EXPECT_TRUE(policytest::hasEvent(capture, 0x0D00000E));
}

}  // namespace
