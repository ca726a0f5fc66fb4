/*
 * Checks how a storage policy is resolved for an application, which copies a backup is to write
 * to, and which policy ids are listed. The fixture adds jobs and applications to the seeded
 * catalogue, and small builders fill the argument records that the tests pass to hx. Target-copy
 * lookup builds on policy resolution: it reports the policy and its default copy, then appends the
 * inline copies. Fault injection and a settable clock drive the failure paths; both are global
 * state, so tests that set the clock reset it before checking their results.
 */
#include <vector>

#include "Db/Tbl/archGroup.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBtran.h"
#include "platform/seams/Seams.h"
#include "service/policy/PolicyLookupRecords.h"
#include "tests/service/policy/PolicyTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

using policytest::PolicyTest;

// With the defaults, the policy comes from the application's data policy: id 0 names no policy, no
// job is consulted, and kind 1 picks the data policy where kind 4 picks the log and index one.
GetArchGroupArgsHX_t argsFor(uint64_t appId, uint64_t policyId = 0, uint64_t opType = 0, uint64_t jobId = 0,
                             uint64_t kind = 1) {
    GetArchGroupArgsHX_t args;
    args.appId = appId;
    args.archGroupId = policyId;
    args.opType = opType;
    args.jobId = jobId;
    args.policyKind = kind;
    return args;
}

class ArchGroupOfAppTest : public PolicyTest {
protected:
    // Applications 501, 502 and 503 stand for policy 1, no policy and a policy that does not
    // exist. Job 78 has two rows so that a lookup by job id alone could pick up policy 30 from the
    // wrong deployment; the expected answer is the fallback to policy 10.
    void SetUp() override {
        PolicyTest::SetUp();
        // Job 77 was started with policy 20 on its command line; job 78 with none (job 78 of deployment 1 with 30).
        sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, dataPolicy) VALUES (77, 2, 20), (78, 1, 30), (78, 2, 0);"
            "INSERT INTO APP_Application (id, clientId, dataArchGrpID, logArchGrpID) VALUES (501, 900, 1, 0),"
            " (502, 900, 0, 0), (503, 900, 99, 0);");
    }
};

TEST_F(ArchGroupOfAppTest, FindsThePolicyByArgumentJobOrApplication) {
    struct Case {
        const char* what;
        GetArchGroupArgsHX_t args;
        int status;
        int policyId;
        int defaultCopy;
    };
    // An explicit policy goes first, then the job's for operation 4, then the application's. Job
    // 77 therefore gives 20 under operation 4 but 10 under operation 3. The too-wide id (1 << 32)
    // + 10 would become 10 if cut to 32 bits, so the row expects status 2 and id 0.
    const Case cases[] = {
        {"a policy above 1 is used unchanged", argsFor(502, 30), 0, 30, 301},
        {"the application's data policy", argsFor(500), 0, 10, 101},
        {"the index kind takes the log and index policy", argsFor(500, 0, 0, 0, 4), 0, 30, 301},
        {"the job's command-line policy wins for backups", argsFor(500, 0, 4, 77), 0, 20, 201},
        {"a job without one falls back to the application", argsFor(500, 0, 4, 78), 0, 10, 101},
        {"the job is not asked for other operations", argsFor(500, 0, 3, 77), 0, 10, 101},
        {"snapshot backup returns the default snapshot copy", argsFor(500, 0, 59), 0, 10, 103},
        {"operation 65 too", argsFor(500, 0, 65), 0, 10, 103},
        {"policy 1 is answered without a read", argsFor(501), 0, 1, 0},
        {"an application without policy", argsFor(502), 3, 0, 0},
        {"an unknown application", argsFor(599), 18, 0, 0},
        {"a policy that does not exist", argsFor(503), 2, 99, 0},
        {"a policy id too wide for its column names no policy", argsFor(0, (1ull << 32) + 10), 2, 0, 0},
        {"no default snapshot copy", argsFor(0, 20, 59), 80, 20, 0},
    };
    for (const Case& c : cases) {
        // The call takes a pointer to modifiable arguments and the table is const, so each row is
        // copied first.
        GetArchGroupArgsHX_t args = c.args;
        ArchGroup_t policy;
        EXPECT_EQ(hx.getArchGroup(&args, &policy), c.status) << c.what;
        // The id is checked on failures too: a missing policy still reports 99, and a policy
        // without a snapshot copy still reports 20.
        EXPECT_EQ(policy.id, c.policyId) << c.what;
        EXPECT_EQ(policy.defaultCopy, c.defaultCopy) << c.what;
        EXPECT_EQ(policy.description, nullptr) << c.what;
    }
}

TEST_F(ArchGroupOfAppTest, HandsOutEveryColumnButTheDescriptionAndTheMediaPassword) {
    GetArchGroupArgsHX_t args = argsFor(500);
    ArchGroup_t policy;
    ASSERT_EQ(hx.getArchGroup(&args, &policy), 0);
    EXPECT_STREQ(policy.name, "SP-Main");
    EXPECT_EQ(policy.maxStreams, 4);
    EXPECT_EQ(policy.flags, 4);
    EXPECT_EQ(policy.SIBlockSizeKB, 128);
    EXPECT_STREQ(policy.TimeZone, "UTC");
    EXPECT_EQ(policy.description, nullptr);
    EXPECT_STREQ(policy.mediaPassword, "");
}

// The caller's transaction sees its own changes before they are committed.
TEST_F(ArchGroupOfAppTest, ReadsThePolicyInTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // The rename stays uncommitted, so the new name can be read back only through this same
    // transaction.
    ASSERT_EQ(zk::test::execStatement(&tran, "UPDATE archGroup SET name = 'SP-Renamed' WHERE id = 10", {}), 0);
    GetArchGroupArgsHX_t args = argsFor(500);
    args.tran = &tran;
    ArchGroup_t policy;
    EXPECT_EQ(hx.getArchGroup(&args, &policy), 0);
    EXPECT_STREQ(policy.name, "SP-Renamed");
    // The lookup must neither commit nor roll back what the caller started; the rollback below
    // then discards the rename.
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
}

// Application 500 has policy 10 to fall back on, but the fallback is for a job without a policy,
// not for a job record that cannot be read. The answer is 19.
TEST_F(ArchGroupOfAppTest, AnUnreadableJobRecordFailsEvenWithAnApplicationPolicy) {
    sql("DROP TABLE JMBkpJobInfo");
    GetArchGroupArgsHX_t args = argsFor(500, 0, 4, 77);
    ArchGroup_t policy;
    EXPECT_EQ(hx.getArchGroup(&args, &policy), 19);
    EXPECT_TRUE(capture.contains("getCommandLineStoragePolicyForBackupJob failed for job [77]"));
}

// Defaults describe an ordinary backup of application 500, whose data policy is 10, with inline
// copies switched on.
GetTargetCopyForBackupArgs_t targetArgs(int level, int opType = 4, bool inlineCopies = true) {
    GetTargetCopyForBackupArgs_t args;
    args.appId = 500;
    args.backupLevel = level;
    args.opType = opType;
    args.policyKind = 1;
    args.withInlineCopies = inlineCopies;
    return args;
}

TEST_F(ArchGroupOfAppTest, TargetCopiesOfABackup) {
    // Copy 102 is the inline copy of policy 10 but inactive; make it active.
    sql("UPDATE archGroupCopy SET isActive = 1 WHERE id = 102");
    struct Case {
        const char* what;
        GetTargetCopyForBackupArgs_t args;
        int defaultCopy;
        std::vector<int32_t> copies;
    };
    // The 7 in each expected list is the entry put there before the call. Operation 59 changes the
    // default copy from 101 to 103 but leaves the inline copies as they are.
    const Case cases[] = {
        {"incremental lists the inline copies", targetArgs(2), 101, {7, 102}},
        {"full rolls the selective-copy periods, then lists them", targetArgs(1), 101, {7, 102}},
        {"synthetic full (128) lists them without rolling periods", targetArgs(128), 101, {7, 102}},
        {"switch off", targetArgs(2, 4, false), 101, {7}},
        {"level 512 lists none", targetArgs(512), 101, {7}},
        {"operation 65 is a plain backup", targetArgs(2, 65), 101, {7, 102}},
        {"operation 59 takes the snapshot copy", targetArgs(2, 59), 103, {7, 102}},
    };
    for (const Case& c : cases) {
        GetTargetCopyForBackupArgs_t args = c.args;
        GetTargetCopyForBackupRet_t ret;
        ret.copyIds.push_back(7);  // the list is appended to
        EXPECT_EQ(hx.getTargetCopyForBackup(&args, &ret), 0) << c.what;
        EXPECT_EQ(ret.archGroupId, 10) << c.what;
        EXPECT_EQ(ret.defaultCopy, c.defaultCopy) << c.what;
        EXPECT_EQ(ret.copyIds, c.copies) << c.what;
    }
}

// The inline copies are the active copies of the policy that carry flag 1024,
// by copy number, then id, the default copy never among them: copy 105
// (number 4) comes before copy 104 (number 5), 108 before 109 (both number 7);
// 106 is inactive; 107 carries flag 1 only; 202 is policy 20's.
TEST_F(ArchGroupOfAppTest, InlineCopiesAreTheActiveFlaggedCopiesOfThePolicyBesideItsDefault) {
    // Flags 1025 is 1024 + 1, so copy 104 qualifies only if the bit is tested rather than the
    // whole value compared. Copy 101 gets the flag to show that the default is still left out, and
    // 109 is inserted before 108 so that insertion order cannot produce the expected result.
    sql("UPDATE archGroupCopy SET isActive = 1 WHERE id = 102;"
        "UPDATE archGroupCopy SET flags = 1024 WHERE id = 101;"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, flags, isActive) VALUES"
        " (104, 10, 5, 'Fifth', 1025, 1), (105, 10, 4, 'Fourth', 1024, 1), (106, 10, 6, 'Sixth', 1024, 0),"
        " (107, 10, 8, 'Eighth', 1, 1), (109, 10, 7, 'SeventhB', 1024, 1), (108, 10, 7, 'SeventhA', 1024, 1),"
        " (202, 20, 2, 'GlobalInline', 1024, 1)");
    GetTargetCopyForBackupArgs_t args = targetArgs(2);
    GetTargetCopyForBackupRet_t ret;
    EXPECT_EQ(hx.getTargetCopyForBackup(&args, &ret), 0);
    EXPECT_EQ(ret.copyIds, (std::vector<int32_t>{102, 105, 104, 108, 109}));
}

TEST_F(ArchGroupOfAppTest, TargetCopiesFailures) {
    GetTargetCopyForBackupArgs_t noPolicy = targetArgs(2);
    // The policy lookup alone answers 18 for this unknown application; here the failure comes back
    // as 2.
    noPolicy.appId = 599;
    GetTargetCopyForBackupRet_t ret;
    EXPECT_EQ(hx.getTargetCopyForBackup(&noPolicy, &ret), 2);
    EXPECT_TRUE(capture.contains("Failed to retrieve archive group for appId [599]."));

    // A full-type backup rolls the selective-copy periods first (once per
    // clock hour: each level's hour has not been rolled yet); that pass fails.
    int64_t hour = 978310800;
    for (const int level : {1, 64, 1024, 32768}) {
        SCOPED_TRACE(level);
        capture.clear();
        // The hour is captured by value, so the increment below moves the clock for the next
        // level, not for this call. The first two levels run at 978310800 and 978314400.
        zk::seams::setWallClock([hour] { return hour; });
        hour += 3600;
        zk::db::faults::injectNext(zk::db::faults::Point::Start, 1025);
        GetTargetCopyForBackupArgs_t full = targetArgs(level);
        EXPECT_EQ(hx.getTargetCopyForBackup(&full, &ret), 2);
        // Clock and faults are cleared before the next round, so neither can leak into it.
        zk::seams::resetAll();
        zk::db::faults::clearAll();
        EXPECT_TRUE(capture.contains("AMSelectiveCopy::updateAllPeriod returns failure, retCode[2]"));
        EXPECT_TRUE(ret.copyIds.empty());
    }

    // An incremental does not roll the periods, so it gets as far as this call. The injected code
    // 2011 is returned unchanged, unlike the period failure above, which became 2.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archInlineCopyForApp");
    GetTargetCopyForBackupArgs_t incremental = targetArgs(2);
    EXPECT_EQ(hx.getTargetCopyForBackup(&incremental, &ret), 2011);
    EXPECT_TRUE(capture.contains("Failed with error [2011]"));
}

// A full backup inside the caller's transaction rolls the periods forward in
// that transaction: a pass of its own would wait behind the caller's write lock.
TEST_F(ArchGroupOfAppTest, TargetCopiesInTheCallersTransaction) {
    sql("UPDATE archGroupCopy SET isActive = 1 WHERE id = 102");
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // An hour already rolled would skip the pass, and the test would no longer exercise it inside
    // the caller's transaction.
    zk::seams::setWallClock([] { return int64_t{978314400}; });  // an hour not rolled yet
    GetTargetCopyForBackupArgs_t full = targetArgs(1);
    full.tran = &tran;
    GetTargetCopyForBackupRet_t ret;
    EXPECT_EQ(hx.getTargetCopyForBackup(&full, &ret), 0);
    zk::seams::resetAll();
    EXPECT_EQ(ret.copyIds, (std::vector<int32_t>{102}));
    // The transaction must still be open afterwards, since committing it is left to the caller.
    EXPECT_TRUE(tran.isActive());
    EXPECT_EQ(tran.commitTran(), 0);
}

TEST_F(ArchGroupOfAppTest, PolicyIdList) {
    GetArchGroupIdListArgsHX_t args;
    GetArchGroupIdListRetHX_t ret;
    ret.archGroupIds.push_back(5);  // cleared first
    EXPECT_EQ(hx.getArchGroupIdList(&args, &ret), 0);
    EXPECT_EQ(ret.archGroupIds, (std::vector<uint64_t>{10, 20, 30}));

    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupIdList(&args, &ret), 2);
    // The record still held 10, 20 and 30 from the call before, so an empty list shows that a
    // failure clears old results too.
    EXPECT_TRUE(ret.archGroupIds.empty());
    EXPECT_EQ(ret.errorText, "injected fault at fetch");
    EXPECT_TRUE(policytest::hasEvent(capture, 0x0D00000B));

    // A list that cannot be opened in the caller's transaction gives its code.
    capture.clear();
    DBtran tran;
    // This fault strikes when the cursor is enrolled in the transaction, so args.tran must be set.
    // The caller gets 3002, neither the injected 1025 nor the 2 of a failed fetch.
    zk::db::faults::injectNext(zk::db::faults::Point::Register, 1025);
    args.tran = &tran;
    EXPECT_EQ(hx.getArchGroupIdList(&args, &ret), 3002);
    EXPECT_TRUE(ret.archGroupIds.empty());
    EXPECT_NE(ret.errorText.find("is not enrolled in its transaction"), std::string::npos);
    EXPECT_TRUE(capture.contains("Error retrieving list of archive groups, error = "));
    EXPECT_TRUE(policytest::hasEvent(capture, 0x0D00000B));
    // The same arguments are used again below, and that call is meant to run outside the
    // transaction.
    args.tran = nullptr;

    // With no policies left, the call succeeds with an empty list; having nothing to list is not
    // an error.
    sql("DELETE FROM archGroupCopy; DELETE FROM archGroup");
    EXPECT_EQ(hx.getArchGroupIdList(&args, &ret), 0);
    EXPECT_TRUE(ret.archGroupIds.empty());
}

}  // namespace
