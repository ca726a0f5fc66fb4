// The copies a verification job verifies: the catalogue's answer for a job of
// one copy or of the whole policy, and every reason it gives for a job that
// cannot run.
#include <algorithm>

#include "Db/Proc/archChunktoVerify2CopyProperties.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/CopyPropertyFields.h"
#include "tests/chunkhandlers/verifysetup/SetupHandler.h"
#include "tests/support/ProcedureStandIn.h"

namespace verifytest {
namespace {

constexpr const char* kCopyProperties = "archChunktoVerify2CopyProperties";

using CopyPropertiesTest = VerifyTest;

TEST_F(CopyPropertiesTest, JobOfThePolicyVerifiesEveryActiveCopy) {
    copy(11, kSyncCopy, kPrimary);
    // The last argument makes copy 12 inactive, so the map must hold two copies, 10 and 11, and
    // not three.
    copy(12, kSyncCopy, kPrimary, 0, 0);
    exec("UPDATE archGroupCopy SET archCheckValidPeriod = 3, archCheckValidPeriodType = 2, encType = 4 WHERE id = 11");
    // Copy 50 of policy 2 is none of the job's copies.
    exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'SP2', 50)");
    retention::test::insertCopy(catalog, {50, 2, kSyncCopy, 0, 1, 0, 1});
    // Copy 0 asks for every copy of the policy instead of a single one.
    verifyJob(0);
    SetupHandler setup;
    ASSERT_TRUE(setup.getJobParameters(kVerifyJob));
    ASSERT_EQ(setup.copyInfoMap().size(), 2u);
    const auto& copy11 = setup.copyInfoMap().at(11);
    EXPECT_EQ(copy11.copyName, "copy11");
    EXPECT_EQ(copy11.policyName, "SP1");
    EXPECT_EQ(copy11.srcCopyId, kPrimary);
    EXPECT_EQ(copy11.archCheckValidPeriod, 3);
    EXPECT_EQ(copy11.archCheckValidPeriodType, 2);
    EXPECT_EQ(copy11.encType, 4);
    EXPECT_TRUE(copy11.isActive);
    EXPECT_TRUE(setup.copyInfoMap().count(kPrimary));
}

TEST_F(CopyPropertiesTest, EachPropertyOfACopyComesFromItsOwnColumn) {
    copy(11, kSyncCopy, kPrimary);
    exec("UPDATE archGroup SET flags = " + std::to_string(chunkhandlertest::kDistinctPolicyFlags));
    exec(chunkhandlertest::distinctCopyProperties(11, 262144));
    // Period 11 and type 12 differ, so reading one column into the other's field would fail the
    // checks below.
    exec("UPDATE archGroupCopy SET archCheckValidPeriod = 11, archCheckValidPeriodType = 12 WHERE id = 11");
    verifyJob(0);
    SetupHandler setup;
    ASSERT_TRUE(setup.getJobParameters(kVerifyJob));
    const auto& copy11 = setup.copyInfoMap().at(11);
    chunkhandlertest::expectDistinctProperties(copy11, 262144);
    EXPECT_EQ(copy11.archGroupId, kPolicy);
    EXPECT_EQ(copy11.archCheckValidPeriod, 11);
    EXPECT_EQ(copy11.archCheckValidPeriodType, 12);
    EXPECT_EQ(copy11.srcCopyId, kPrimary);
}

// A copy that names no source copy takes from the primary; one that names copy 1 takes from it.
TEST_F(CopyPropertiesTest, TheSourceCopyIsTheOneNamedElseThePrimary) {
    copy(1, kSyncCopy);
    copy(12, kSyncCopy, 1);
    verifyJob(0);
    SetupHandler setup;
    ASSERT_TRUE(setup.getJobParameters(kVerifyJob));
    EXPECT_EQ(setup.copyInfoMap().at(1).srcCopyId, kPrimary);
    EXPECT_EQ(setup.copyInfoMap().at(12).srcCopyId, 1);
}

TEST_F(CopyPropertiesTest, CatalogueReasonsAgainstTheJob) {
    struct Case {
        int errorCode;
        int reason;
        const char* line;  // null: none of these
    };
    // Codes 4 and 5 log the same line and differ only in their reason; codes 1, 6 and 7 fail the
    // job with reason 0.
    const Case cases[] = {
        {1, 0, nullptr},
        {2, 0x0D000047, "Job [950] is for Storage Policy [1] copy [10] only but this copy no longer exists."},
        {3, 0x0D000075,
         "Job [950] is for a default snap copy [10][snapcopy] and auxiliary copy can not run for a default snapshot "
         "copy."},
        {4, 0x0D000045, "No active copy for storage policy [SP9]"},
        {5, 0x0D0000B3, "No active copy for storage policy [SP9]"},
        {6, 0, nullptr},
        {7, 0, nullptr},
    };
    zk::test::ProcedureStandIn standIn(kCopyProperties, &scriptedBody<g_copyScript>);
    verifyJob();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorCode);
        g_copyScript.clear();
        // The row has its full width, with zeros in the columns not set below. The 10 in
        // "[10][snapcopy]" for code 3 therefore comes from the job, and only the name from the
        // row.
        g_copyScript.answer = zk::db::DBRowValues(zkfam::ArchChunktoVerify2CopyProperties_columnCount, 0LL);
        g_copyScript.answer[0] = static_cast<long long>(c.errorCode);
        g_copyScript.answer[2] = std::string("SP9");
        g_copyScript.answer[3] = std::string("snapcopy");
        // Without this, the line logged for code 4 would still be there to satisfy the check for
        // code 5.
        capture.clear();
        SetupHandler setup;
        EXPECT_FALSE(setup.getJobParameters(kVerifyJob));
        EXPECT_EQ(setup.pendingReason(), c.reason);
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
        const auto lines = capture.lines();
        // The comparison works both ways: code 6 must log a line that is exactly "success", and
        // the other codes must not.
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.text == "success"; }),
                  c.errorCode == 6)
            << "code 6 logs the wrapper's own text";
        // A refused job keeps no copy, even though the procedure did return a row.
        EXPECT_TRUE(setup.copyInfoMap().empty());
    }
    // The job's ids as the procedure receives them.
    EXPECT_EQ(g_copyScript.calls.back(), (zk::db::DBRowValues{950LL, 1LL, 10LL}));
}

TEST_F(CopyPropertiesTest, NoCopyRowsLeaveAnEmptyMap) {
    zk::test::ProcedureStandIn standIn(kCopyProperties, &scriptedBody<g_copyScript>);
    g_copyScript.clear();
    verifyJob();
    SetupHandler setup;
    EXPECT_TRUE(setup.getJobParameters(kVerifyJob));
    EXPECT_TRUE(setup.copyInfoMap().empty());
}

TEST_F(CopyPropertiesTest, FailedReadFailsWithoutReason) {
    verifyJob();
    // The fault hits the call itself, so there is no row to take a reason from and the pending
    // reason stays 0.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, kCopyProperties);
    SetupHandler setup;
    EXPECT_FALSE(setup.getJobParameters(kVerifyJob));
    EXPECT_EQ(setup.pendingReason(), 0);
}

TEST_F(CopyPropertiesTest, BodyNamesWhyAJobOfOneCopyCannotRun) {
    copy(11, kSyncCopy, kPrimary, 0, 0);
    copy(12, kSyncCopy, kPrimary);
    exec("UPDATE archGroup SET defaultSnapCopy = 12 WHERE id = 1");
    struct Case {
        int copyId;
        int reason;
    };
    // Copy 11 is inactive, 12 is the policy's default snapshot copy and 99 does not exist.
    for (const Case c : {Case{11, 0}, Case{12, 0x0D000075}, Case{99, 0x0D000047}}) {
        verifyJob(c.copyId);
        SetupHandler setup;
        EXPECT_FALSE(setup.getJobParameters(kVerifyJob)) << c.copyId;
        EXPECT_EQ(setup.pendingReason(), c.reason) << c.copyId;
    }
    EXPECT_TRUE(capture.contains("is for a default snap copy [12][copy12]"));  // the copy's own name
    // An inactive default snapshot copy is refused as the snapshot copy.
    exec("UPDATE archGroupCopy SET isActive = 0 WHERE id = 12");
    verifyJob(12);
    SetupHandler inactiveSnap;
    EXPECT_FALSE(inactiveSnap.getJobParameters(kVerifyJob));
    EXPECT_EQ(inactiveSnap.pendingReason(), 0x0D000075);
    // With no WHERE clause this switches off the primary as well, so a job of the whole policy
    // finds nothing to verify and gets the reason of code 4 above.
    exec("UPDATE archGroupCopy SET isActive = 0");
    verifyJob(0);
    SetupHandler noActiveCopy;
    EXPECT_FALSE(noActiveCopy.getJobParameters(kVerifyJob));
    EXPECT_EQ(noActiveCopy.pendingReason(), 0x0D000045);
}

}  // namespace
}  // namespace verifytest
