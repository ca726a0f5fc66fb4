// Deleting a whole storage policy: everything of the policy goes in one
// transaction; a refusal or failure rolls its own transaction back and never
// ends the caller's.
#include "platform/db/DBMutation.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/service/policydeletion/policy/PolicyDeletionTestKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace {

using policydeletiontest::PolicyDeletionTest;
using namespace zk::db;

// Stand-in bodies that first delete the policy, then answer with a row.
int deletePolicyThen(ProcCall& call, long long dbError, long long amError) {
    const zk::db::mutation::TestsOwnSql own;
    // The delete is real and runs on the transaction of the call. A policy row that is still there
    // afterwards therefore proves a rollback, not merely that nothing was done.
    if (int rc = call.exec("DELETE FROM archGroup WHERE id = ?", {call.input(0)}); rc != DB_OK) return rc;
    // The answer starts with the database error, the refusal code and the message text. The
    // remaining columns are zeros that only fill up the row.
    call.yield({dbError, amError, std::string("stand-in says no"), 0LL, 0LL, 0LL, 0LL});
    return DB_OK;
}
int refusingBody(ProcCall& call) { return deletePolicyThen(call, 0, 0x77); }
// Both codes are set, which shows which of them decides the result: the database error does,
// giving 2, while 0x77 is still handed over in the record.
int databaseErrorBody(ProcCall& call) { return deletePolicyThen(call, 5, 0x77); }
int acceptingBody(ProcCall& call) { return deletePolicyThen(call, 0, 0); }

// Policy 77 is the control. It has the same kinds of rows as the policy being deleted, so a delete
// that forgot its WHERE condition would empty the tables for both.
TEST_F(PolicyDeletionTest, DeletesThePolicyWithAllItsCopies) {
    // Policy 77 has the same policy-wide settings.
    for (int policy : {m_policy, 77}) {
        const std::string id = std::to_string(policy);
        sql("INSERT INTO archMaterializeSnapshotProp (archGroupId, enabled) VALUES (" + id + ", 1)");
        sql("INSERT INTO archBackupCopyFallenBehindAlert (archGroupId, enabled) VALUES (" + id + ", 1)");
    }
    // An aging rule hangs on a copy id, not on the policy id, so it has to be found through the
    // policy's copies before they are gone.
    sql("INSERT INTO archAgingRule (copyId, retentionDays) VALUES (" + std::to_string(m_secondary) + ", 30)");
    sql("INSERT INTO archGroup (id, name) VALUES (77, 'Other')");
    sql("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (78, 77, 'Other copy')");
    DeleteArchGroupCopyRet_t ret;
    ASSERT_EQ(deletePolicy(ret), 0);
    EXPECT_EQ(policyRows(), 0);
    EXPECT_EQ(count("archGroupCopy WHERE archGroupId = " + std::to_string(m_policy)), 0);
    EXPECT_EQ(count("archStream WHERE archGroupId = " + std::to_string(m_policy)), 0);
    EXPECT_EQ(count("archAgingRule WHERE copyId = " + std::to_string(m_secondary)), 0);
    // Listing the remaining policy ids checks both directions at once: "77" alone means that the
    // deleted policy's row went and the other one stayed.
    for (const char* table : {"archMaterializeSnapshotProp", "archBackupCopyFallenBehindAlert"})
        EXPECT_EQ(catalog.text(std::string("SELECT group_concat(archGroupId) FROM ") + table), "77") << table;
    EXPECT_EQ(count("archGroupCopy WHERE id = 78"), 1);
    EXPECT_EQ(count("archGroup WHERE id = 77"), 1);
}

TEST_F(PolicyDeletionTest, PassesTheRefusalOrTheDatabaseErrorAndRollsBack) {
    struct Case {
        ProcBody body;
        int result;
        int amError;
        const char* line;
    };
    // 0x77 is the 119 in the first log line. A refusal is returned as it is, whereas a database
    // error reported in the row becomes 2 and its own number, 5, appears only in the log.
    for (const Case& c : {Case{refusingBody, 0x77, 0x77, "stand-in says no, ArMgr error code [119] for Storage Policy"},
                          Case{databaseErrorBody, 2, 0x77, "stand-in says no, Database error [5] for Storage Policy"}}) {
        zk::test::ProcedureStandIn standIn("ArchGroupCopyDelete", c.body);
        DeleteArchGroupCopyRet_t ret;
        EXPECT_EQ(deletePolicy(ret), c.result);
        EXPECT_EQ(ret.amErrorCode, c.amError);
        // The body had already deleted the row, so finding it again means that the deletion undid
        // its own transaction.
        EXPECT_EQ(policyRows(), 1);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

// Covers a refusal, an acceptance and a failed call on a transaction that the caller started. In
// each case it must still be active afterwards.
TEST_F(PolicyDeletionTest, NeverEndsTheCallersTransaction) {
    for (ProcBody body : {refusingBody, acceptingBody}) {
        zk::test::ProcedureStandIn standIn("ArchGroupCopyDelete", body);
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        DeleteArchGroupCopyRet_t ret;
        // The result is not looked at, because it differs between the two bodies. Only the state
        // of the transaction matters here.
        deletePolicy(ret, &tran);
        EXPECT_TRUE(tran.isActive());
        EXPECT_EQ(tran.rollbackTran(), 0);
        // For the accepting body this is the proof that nothing was committed: the deleted row
        // comes back with the caller's own rollback.
        EXPECT_EQ(policyRows(), 1);
    }
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    faults::injectNext(faults::Point::Call, 2019, "ArchGroupCopyDelete");
    DeleteArchGroupCopyRet_t ret;
    EXPECT_EQ(deletePolicy(ret, &tran), 2019);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
}

// A failure of the call itself returns the database's code unchanged, here 1025. This differs from
// an error that the procedure reports in its row, which gives 2.
TEST_F(PolicyDeletionTest, GivesTheDatabaseCodeOfAFailedStartCallOrCommit) {
    struct Case {
        faults::Point point;
        const char* object;
        // An empty text stands for a failure that must leave the log empty.
        const char* line;
    };
    for (const Case& c : {Case{faults::Point::Start, "", ""},
                          Case{faults::Point::Call, "ArchGroupCopyDelete", "Failed to delete Storage Policy"},
                          Case{faults::Point::Commit, "", "Error committing [1025]"}}) {
        log.clear();
        faults::injectNext(c.point, 1025, c.object);
        DeleteArchGroupCopyRet_t ret;
        EXPECT_EQ(deletePolicy(ret), 1025) << c.line;
        EXPECT_EQ(policyRows(), 1) << c.line;
        if (*c.line)
            EXPECT_TRUE(log.contains(c.line)) << c.line;
        else
            EXPECT_TRUE(log.lines().empty());  // a failed start is not logged
        // Drops any fault that is still pending, so that it cannot strike in the next case.
        faults::clearAll();
    }
}

}  // namespace
