// A copy's standing in its policy: activation, precedence and the primary
// snapshot copy, on their own transaction and on a caller's.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "service/policyupdates/PrecedenceRecords.h"
#include "service/policyupdates/PrimaryCopyRecords.h"
#include "tests/support/OwnSql.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// The low 32 bits are 101, so an id cut to 32 bits would hit the existing copy 101 instead of
// being refused.
constexpr uint64_t kTooWide = (1ull << 32) + 101;

// Policy 10 (primary copy 100, inactive 101, active 102), policy 20 (primary
// 200), and a copy 300 of policy 30, which has no row.
class CopyStanding : public zk::test::CatalogTest {
public:
    // The policies are inserted once per test; seedCopies restores the rest and can run again
    // between the cases of a test.
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name, defaultCopy, defaultSnapCopy) VALUES"
                               " (10, 'p10', 100, 0), (20, 'p20', 200, 0)"),
                  0);
        seedCopies();
    }

    // Puts back all copies and clears the primary snapshot copies. It leaves defaultCopy alone, so
    // a test that commits a change to that column could not rely on it for a reset.
    void seedCopies() {
        ASSERT_EQ(catalog.exec("DELETE FROM archGroupCopy; UPDATE archGroup SET defaultSnapCopy = 0;"
                               "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive) VALUES"
                               " (100, 10, 1, 'a', 1), (101, 10, 2, 'b', 0), (102, 10, 3, 'c', 1),"
                               " (200, 20, 1, 'd', 1), (300, 30, 1, 'e', 1)"),
                  0);
    }

    // "id:isActive:copy" of every copy, and each policy's primary snapshot copy.
    std::string standing() const {
        // The third number of each entry is the column copy, which is where setPrecedence stores
        // its value. Policies 10 and 20 supply the two numbers after "snap".
        return catalog.text("SELECT group_concat(r, ' ') FROM (SELECT id || ':' || isActive || ':' || copy AS r"
                            " FROM archGroupCopy ORDER BY id)") +
               " snap " + catalog.text("SELECT group_concat(defaultSnapCopy, ',') FROM archGroup ORDER BY id");
    }

    // The arguments are 64 bits wide so that a test can pass numbers that do not fit the columns.
    int precedence(uint64_t policy, uint64_t copy, uint64_t number, DBtran* tran = nullptr) {
        SetPrecedenceArgs_t args;
        args.archGroupId = policy;
        args.copyId = copy;
        args.precedence = number;
        args.tran = tran;
        return hx.setPrecedence(&args, nullptr);
    }

    int primarySnap(uint64_t policy, uint64_t copy, DBtran* tran = nullptr) {
        SetPrimaryCopyArgs_t args;
        args.archGroupId = policy;
        args.newCopyId = copy;
        args.tran = tran;
        return hx.setPrimarySnapCopy(&args, nullptr);
    }

    // A job of the operation type running for the policy in the local deployment: its admin row in deployment
    // adminQuadrel, its job row in infoQuadrel (none for 0, then another job's row).
    void runJob(int jobId, int opType, int policy, int adminQuadrel = 2, int infoQuadrel = 2) {
        // With infoQuadrel 0 the job row goes to job 999 of deployment 2. The job table is then
        // not empty, yet holds nothing for jobId, which tells a join on the job id from a mere
        // check that some job row exists.
        const std::string info = infoQuadrel ? std::to_string(jobId) + ", " + std::to_string(infoQuadrel) : "999, 2";
        ASSERT_EQ(catalog.exec("INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (" + info + ", " +
                               std::to_string(opType) + ");"
                               "INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, archGrpID) VALUES (" +
                               std::to_string(jobId) + ", " + std::to_string(adminQuadrel) + ", " +
                               std::to_string(opType) + ", " + std::to_string(policy) + ")"),
                  0);
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// What standing() returns after seedCopies; the refused cases must leave exactly this.
constexpr const char* kInitial = "100:1:1 101:0:2 102:1:3 200:1:1 300:1:1 snap 0,0";

using Write = int (*)(ArchiveManagerHX&, CopyStanding&);

TEST_F(CopyStanding, EachWriteChangesOnlyTheCopyOfThePolicy) {
    // A write answers 0 when done, 16 when asked to deactivate the policy's primary copy, and 2
    // for the other refusals. Copy 300 does exist, but its policy has no row, so the primary copy
    // cannot be looked up and the deactivation fails. Two cases succeed that may surprise: copy
    // 101 takes precedence 3 although copy 102 already has it, and copy 101 becomes the primary
    // snapshot copy while inactive.
    const struct {
        const char* name;
        Write write;
        int status;
        const char* standing;
        const char* logged;
    } cases[] = {
        {"activate", [](ArchiveManagerHX& hx, CopyStanding&) { return hx.setAGCopyActive(10, 101, nullptr); }, 0,
         "100:1:1 101:1:2 102:1:3 200:1:1 300:1:1 snap 0,0", nullptr},
        {"activate another policy's copy",
         [](ArchiveManagerHX& hx, CopyStanding&) { return hx.setAGCopyActive(20, 101, nullptr); }, 2, kInitial,
         "Error marking AG [20] copyID [101] active: "},
        {"deactivate a secondary copy",
         [](ArchiveManagerHX& hx, CopyStanding&) { return hx.setAGCopyInactive(10, 102, nullptr); }, 0,
         "100:1:1 101:0:2 102:0:3 200:1:1 300:1:1 snap 0,0", nullptr},
        {"deactivate the primary copy",
         [](ArchiveManagerHX& hx, CopyStanding&) { return hx.setAGCopyInactive(10, 100, nullptr); }, 16, kInitial,
         nullptr},
        {"deactivate another policy's copy",
         [](ArchiveManagerHX& hx, CopyStanding&) { return hx.setAGCopyInactive(20, 102, nullptr); }, 2, kInitial,
         "Error marking AG [20] copyID [102] inactive: "},
        {"deactivate a copy of a missing policy",
         [](ArchiveManagerHX& hx, CopyStanding&) { return hx.setAGCopyInactive(30, 300, nullptr); }, 2, kInitial,
         "Error retrieving Storage Policy record"},
        {"precedence", [](ArchiveManagerHX&, CopyStanding& t) { return t.precedence(10, 101, 3); }, 0,
         "100:1:1 101:0:3 102:1:3 200:1:1 300:1:1 snap 0,0", nullptr},
        {"precedence of another policy's copy",
         [](ArchiveManagerHX&, CopyStanding& t) { return t.precedence(20, 101, 5); }, 2, kInitial,
         "Error updating AG [20] AGC [101] in ArMgrHX::setPrecedence(): "},
        {"a copy id too wide", [](ArchiveManagerHX&, CopyStanding& t) { return t.precedence(10, kTooWide, 5); }, 2,
         kInitial, "in ArMgrHX::setPrecedence(): "},
        {"a precedence too wide", [](ArchiveManagerHX&, CopyStanding& t) { return t.precedence(10, 101, kTooWide); },
         2, kInitial, "in ArMgrHX::setPrecedence(): the value does not fit its column"},
        {"primary snapshot copy", [](ArchiveManagerHX&, CopyStanding& t) { return t.primarySnap(10, 101); }, 0,
         "100:1:1 101:0:2 102:1:3 200:1:1 300:1:1 snap 101,0", nullptr},
        {"primary snapshot copy of a missing policy",
         [](ArchiveManagerHX&, CopyStanding& t) { return t.primarySnap(30, 300); }, 2, kInitial,
         "Error changing defaultSnapCopy to [300] for AG [30]: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The lambdas capture nothing, since they must convert to the plain function pointer
        // Write; they get the manager and the fixture as arguments and use whichever they need.
        EXPECT_EQ(c.write(hx, *this), c.status);
        EXPECT_EQ(standing(), c.standing);
        // A null text means that the log is not checked, not that it must be empty.
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        // The successful cases commit, so the copies are rebuilt before the next case compares
        // them with the full expected text.
        seedCopies();
    }
}

TEST_F(CopyStanding, ACallersTransactionIsNeitherCommittedNorRolledBack) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // The primary-copy check reads the caller's transaction, where 102 is primary.
    ASSERT_EQ(zk::test::execStatement(&tran, "UPDATE archGroup SET defaultCopy = 102 WHERE id = 10", {}), 0);
    // The committed primary copy is still 100, so the 16 for copy 102 can only come from a read
    // inside tran. For the same reason copy 100 counts as a secondary copy in the next call and
    // may be deactivated.
    EXPECT_EQ(hx.setAGCopyInactive(10, 102, &tran), 16);
    EXPECT_EQ(hx.setAGCopyInactive(10, 100, &tran), 0);
    EXPECT_EQ(hx.setAGCopyActive(10, 101, &tran), 0);
    EXPECT_EQ(precedence(10, 100, 7, &tran), 0);
    EXPECT_EQ(primarySnap(10, 101, &tran), 0);
    // Copy 100 belongs to policy 10, so asking for it under policy 20 matches nothing and is
    // refused.
    EXPECT_EQ(precedence(20, 100, 7, &tran), 2) << "a refusal leaves the transaction to its owner";
    EXPECT_EQ(standing(), kInitial) << "nothing is committed";
    EXPECT_EQ(catalog.scalar("SELECT defaultCopy FROM archGroup WHERE id = 10"), 100);
    zk::db::DBRowValues row;
    // Read through tran itself, copy 100 still has the precedence 7 written before the refusal.
    // Had the refused call rolled back, this would be 1 again.
    ASSERT_EQ(zk::test::queryOneRow(&tran, "SELECT copy FROM archGroupCopy WHERE id = 100", {}, row), 0);
    EXPECT_EQ(zk::db::asInt64(row[0]), 7) << "the writes stay in the caller's transaction";
    tran.rollbackTran();
    EXPECT_EQ(standing(), kInitial);
}

TEST_F(CopyStanding, FailuresOfTheOwnTransactionChangeNothing) {
    // For each writer a start that fails answers 2 and a commit that fails answers 1025, the code
    // of the database. A caller can therefore not test for one single failure value.
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.setAGCopyActive(10, 101, nullptr), 2);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::setCopyActive(): "));
    zk::db::faults::injectNext(Point::Commit, 1025);
    EXPECT_EQ(precedence(10, 101, 5), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction in ArMgrHX::setPrecedence(): [1025, "));
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(primarySnap(10, 101), 2);
    EXPECT_TRUE(log.contains("Error starting transaction: "));
    zk::db::faults::injectNext(Point::Commit, 1025);
    EXPECT_EQ(primarySnap(10, 101), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction: [1025, "));
    // Copy 101 is already inactive, yet the deactivation still issues its UPDATE and so runs into
    // the trigger. The refusal ends in 2, with the trigger's text in the log.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON archGroupCopy BEGIN SELECT RAISE(ABORT, 'refused');"
                           " END"),
              0);
    EXPECT_EQ(hx.setAGCopyInactive(10, 101, nullptr), 2);
    EXPECT_TRUE(log.contains("Error marking AG [10] copyID [101] inactive: refused"));
    EXPECT_EQ(standing(), kInitial);
}

TEST_F(CopyStanding, RunningSnapshotJobsOfThePolicyKeepItsPrimarySnapshotCopy) {
    // Operation types 95, 59, 60, 61 and 65 block the change with -1, but only if the job runs for
    // policy 10 and both its admin row and its job row are in deployment 2. The last three cases
    // break one of these row conditions at a time or together, and the change goes through.
    const struct {
        const char* name;
        int opType;
        int policy;
        int status;
        const char* snap;
        // The cases that leave these two out describe a job whose two rows are both in the local
        // deployment.
        int adminQuadrel = 2, infoQuadrel = 2;
    } cases[] = {
        {"a snapshot-to-media job", 95, 10, -1, "0,0"},
        {"a snapshot backup", 59, 10, -1, "0,0"},
        {"a job of snapshot type 60", 60, 10, -1, "0,0"},
        {"a job of snapshot type 61", 61, 10, -1, "0,0"},
        {"a job of snapshot type 65", 65, 10, -1, "0,0"},
        {"a snapshot job of another policy", 95, 20, 0, "101,0"},
        {"another operation type", 20, 10, 0, "101,0"},
        {"a snapshot job of the policy in another deployment", 95, 10, 0, "101,0", 3, 3},
        {"a snapshot job whose job row is in another deployment", 95, 10, 0, "101,0", 2, 3},
        {"a snapshot job without its job row, beside another job's", 95, 10, 0, "101,0", 2, 0},
    };
    int jobId = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // A case that goes through commits its change, and each case inserts a job, so both are
        // cleared before the next job is set up.
        catalog.exec("DELETE FROM JMJobInfo; DELETE FROM JMAdminJobInfoTable; UPDATE archGroup SET defaultSnapCopy = 0");
        runJob(jobId++, c.opType, c.policy, c.adminQuadrel, c.infoQuadrel);
        EXPECT_EQ(primarySnap(10, 101), c.status);
        EXPECT_EQ(catalog.text("SELECT group_concat(defaultSnapCopy, ',') FROM archGroup ORDER BY id"), c.snap);
        const bool refused = c.status == -1;
        // Comparing with refused checks both directions: the message must be there for a refusal
        // and must be missing otherwise.
        EXPECT_EQ(log.contains("There are running snap backup or snap to tape jobs for AG [10]. Unable to set primary"
                               " snap copy."),
                  refused);
        // The count is asserted because the next checks index the first event. A refusal raises
        // exactly one event besides its log line, and a change that succeeds raises none.
        ASSERT_EQ(log.events().size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_EQ(log.events()[0].messageId, 0xD000060);
            EXPECT_EQ(log.events()[0].severity, "Major");
            EXPECT_TRUE(log.events()[0].args.empty());
        }
    }
}

}  // namespace
