// The primary snapshot copy of policy 10 "Gold": its name, its retention
// rule, its data path, the audit report, and the failures that leave nothing
// written.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/OwnSql.h"

#include "tests/service/policycreation/copies/CopiesTestKit.h"
#include "tests/support/audit/AuditStub.h"

namespace {

// Drives createPrimarySnapCopy against a test catalogue and reads the outcome back from its
// tables. The fixture gives policy 10 a primary copy with a complete data path, so a test changes
// only what it is about. Tests that look at the audit construct an AuditStub before the call,
// since it records what the creation reports. Failures come from altered rows, SQL triggers or
// injected database faults, followed by a look at what was written. With a null last argument the
// creation runs its own transaction; a DBtran leaves commit and rollback to the caller.
constexpr int kPolicy = 10;

class PrimarySnapCopyTest : public copiestest::CopiesTest {
protected:
    // Primary copy "Primary" writing through drive pool 7 of library "Lib A",
    // media agent 3 "ma1", spare group 4; the pool wants media types 21, 22
    // and writes recording formats 31, 32.
    void SetUp() override {
        CopiesTest::SetUp();
        m_primary = made(args("Primary"));
        // defaultCopy is what makes a copy the primary one: the "no primary copy" case below sets
        // it to 0 and the creation is refused, though the copy row is still there.
        sql("UPDATE archGroup SET defaultCopy = " + std::to_string(m_primary) + " WHERE id = 10");
        // The audit reports "Lib A" for pool 7, which these rows link through master pool 1 to
        // library 5.
        sql("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (5, 'Lib A')");
        sql("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (1, 5)");
        sql("INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId) VALUES (7, 1)");
        sql("INSERT INTO MMSpareGroup (SpareGroupId) VALUES (4)");
        sql("INSERT INTO APP_Client (id, name) VALUES (3, 'ma1')");
        // These values come back on the snapshot copy: the first test looks for the same pool,
        // host, flag, spare group and compression under the new copy's id.
        sql("INSERT INTO MMDataPath (CopyId, DrivePoolId, HostClientId, Flag, SpareGroupId, IsHardwareCompressed) "
            "VALUES (" + std::to_string(m_primary) + ", 7, 3, 1, 4, 1)");
        sql("INSERT INTO MMDrivePoolMedia (DrivePoolId, MediaTypeId) VALUES (7, 21), (7, 22)");
        sql("INSERT INTO MMDrivePoolMedia (DrivePoolId, RecordingFormatId) VALUES (7, 31), (7, 32)");
    }

    long long snapCopies() { return count("archGroupCopy WHERE archGroupId = 10 AND isSnapCopy = 1"); }
    // The query has no order or limit, so the answer identifies a copy only while policy 10 has a
    // single snapshot copy.
    long long snapCopy(const std::string& column) {
        return number("SELECT " + column + " FROM archGroupCopy WHERE archGroupId = 10 AND isSnapCopy = 1");
    }
    std::string snapName() {
        return catalog.text("SELECT name FROM archGroupCopy WHERE archGroupId = 10 AND isSnapCopy = 1");
    }
    // Occupies last + 1 names: the plain one and the numbers 1 to last, so the first free number
    // is last + 1. The rows do not set isSnapCopy, which keeps them out of snapCopies() and
    // snapName().
    void takeNames(int last) {
        sql("INSERT INTO archGroupCopy (archGroupId, name) VALUES (10, 'Primary Snap')");
        for (int n = 1; n <= last; ++n)
            sql("INSERT INTO archGroupCopy (archGroupId, name) VALUES (10, 'Primary Snap(" + std::to_string(n) +
                ")')");
    }
    long long copiesOfPolicy() { return count("archGroupCopy WHERE archGroupId = 10"); }

    long long m_primary = 0;
};

TEST_F(PrimarySnapCopyTest, CreatesTheCopyBesideThePrimaryOneAndReportsIt) {
    zk::test::AuditStub audit(ARCHMGR_AUDIT_STUB_DIR);
    // The name is taken only within the policy.
    sql("INSERT INTO archGroup (id, name) VALUES (11, 'Silver');"
        "INSERT INTO archGroupCopy (archGroupId, name) VALUES (11, 'Primary Snap')");
    ASSERT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, "", nullptr), 0);
    ASSERT_EQ(snapCopies(), 1);
    EXPECT_EQ(snapName(), "Primary Snap");
    EXPECT_EQ(catalog.text("SELECT description FROM archGroupCopy WHERE archGroupId = 10 AND isSnapCopy = 1"),
              "Auto created Primary Snap Copy");
    const long long copyId = snapCopy("id");
    // The start time is stored negated, so a plain kNow would not match.
    EXPECT_EQ(snapCopy("startTime"), -kNow);
    EXPECT_EQ(snapCopy("waitForIfOffline"), 8);
    EXPECT_EQ(snapCopy("waitForIfBusy"), 16);
    const std::string path = "MMDataPath WHERE CopyId = " + std::to_string(copyId);
    EXPECT_EQ(count(path + " AND DrivePoolId = 7 AND HostClientId = 3 AND Flag = 1 AND SpareGroupId = 4 "
                           "AND IsHardwareCompressed = 1"),
              1);
    ASSERT_EQ(audit.calls().size(), 1u);
    // Pool 7 leads to the library and HostClientId 3 to the client, so both names are resolved
    // from the data path, not handed in by the caller.
    EXPECT_EQ(audit.calls()[0], (AuditStubCall{kPolicy, "Primary Snap", "Lib A", "ma1"}));
}

// Each case on a fresh policy: a policy takes one snapshot copy.
struct RetentionCase {
    int options;
    long long days, cycles;
};
class PrimarySnapRetentionTest : public PrimarySnapCopyTest, public testing::WithParamInterface<RetentionCase> {};

TEST_P(PrimarySnapRetentionTest, RuleFollowsTheOptions) {
    const RetentionCase c = GetParam();
    ASSERT_EQ(hx.createPrimarySnapCopy(kPolicy, c.options, "Snap", nullptr), 0);
    const std::string rule = " FROM archAgingRule WHERE copyId = " + std::to_string(snapCopy("id"));
    auto column = [&](const std::string& name) { return number("SELECT " + name + rule); };
    EXPECT_EQ(column("retentionDays"), c.days);
    EXPECT_EQ(column("fullCycles"), c.cycles);
    EXPECT_EQ(column("weekStart"), 5);
    EXPECT_EQ(column("monthStart"), 1);
    EXPECT_EQ(column("archiverRetDays"), 0);
}

// The lowest bit decides: options 1 and 3 give 0 days and 0 cycles, while 0 and 2 give 30 days and
// 4 cycles. The bit worth 2 changes neither number.
INSTANTIATE_TEST_SUITE_P(Options, PrimarySnapRetentionTest,
                         testing::Values(RetentionCase{0, 30, 4}, RetentionCase{1, 0, 0}, RetentionCase{2, 30, 4},
                                         RetentionCase{3, 0, 0}));

TEST_F(PrimarySnapCopyTest, DefaultNameIsNumberedWhenTakenAndTheAuditGetsItUnnumbered) {
    zk::test::AuditStub audit(ARCHMGR_AUDIT_STUB_DIR);
    // Occupies "Primary Snap" and "Primary Snap(1)", so the search for a free name arrives at 2.
    takeNames(1);
    ASSERT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, "", nullptr), 0);
    EXPECT_EQ(snapName(), "Primary Snap(2)");
    ASSERT_EQ(audit.calls().size(), 1u);
    EXPECT_EQ(audit.calls()[0].copyName, "Primary Snap");
}

TEST_F(PrimarySnapCopyTest, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        std::string setup, undo, name;
    };
    const std::string primary = std::to_string(m_primary);
    // Each case breaks one precondition. An existing snapshot copy is recognised by the policy's
    // defaultSnapCopy, since no row with isSnapCopy = 1 is there in that case. The undo of the
    // media cases needs no condition because the fixture gave all those rows to pool 7.
    const Case cases[] = {
        {"asked-for name taken", "INSERT INTO archGroupCopy (archGroupId, name) VALUES (10, 'Snap''s')",
         "DELETE FROM archGroupCopy WHERE name = 'Snap''s'", "Snap's"},
        {"snapshot copy exists", "UPDATE archGroup SET defaultSnapCopy = " + primary,
         "UPDATE archGroup SET defaultSnapCopy = 0", ""},
        {"no primary copy", "UPDATE archGroup SET defaultCopy = 0", "UPDATE archGroup SET defaultCopy = " + primary,
         ""},
        {"no data path", "UPDATE MMDataPath SET CopyId = 0", "UPDATE MMDataPath SET CopyId = " + primary, ""},
        {"no recording format", "UPDATE MMDrivePoolMedia SET DrivePoolId = 0 WHERE RecordingFormatId <> 0",
         "UPDATE MMDrivePoolMedia SET DrivePoolId = 7", ""},
        {"no media type", "UPDATE MMDrivePoolMedia SET DrivePoolId = 0 WHERE MediaTypeId <> 0",
         "UPDATE MMDrivePoolMedia SET DrivePoolId = 7", ""},
    };
    for (const Case& c : cases) {
        sql(c.setup);
        // Counted after the setup, because the first case adds a copy row of its own.
        const long long before = copiesOfPolicy();
        const int status = hx.createPrimarySnapCopy(kPolicy, 0, c.name, nullptr);
        // A missing data path gives the look-up's own code; every other refusal is -1.
        EXPECT_EQ(status, std::string(c.what) == "no data path" ? 100 : -1) << c.what;
        EXPECT_EQ(copiesOfPolicy(), before) << c.what;
        EXPECT_EQ(snapCopies(), 0) << c.what;
        sql(c.undo);
    }
}

TEST_F(PrimarySnapCopyTest, TheLastNumberTriedIs100) {
    zk::test::AuditStub audit(ARCHMGR_AUDIT_STUB_DIR);
    takeNames(99);
    ASSERT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, "", nullptr), 0);
    EXPECT_EQ(snapName(), "Primary Snap(100)");
}

TEST_F(PrimarySnapCopyTest, AllNumberedDefaultNamesTakenIsRefused) {
    // The plain name and the numbers 1 to 100 are occupied. 101 would be free, but it is not tried
    // and the creation is refused.
    takeNames(100);
    const long long before = copiesOfPolicy();
    EXPECT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, "", nullptr), -1);
    EXPECT_EQ(copiesOfPolicy(), before);
}

TEST_F(PrimarySnapCopyTest, MissingPolicyGivesTheLookupsCode) {
    // Policy 99 has no row. The code is 100, as for a missing data path, and not the -1 of the
    // other refusals.
    EXPECT_EQ(hx.createPrimarySnapCopy(99, 0, "", nullptr), 100);
}

TEST_F(PrimarySnapCopyTest, LaterFailuresRollBackTheOwnTransaction) {
    struct Case {
        const char* what;
        const char* trigger;
        int status;
    };
    // Each trigger aborts one kind of insert inside the creation. A refused rule gives 1 and a
    // refused copy row 2. The 0 of the data path stands for no particular code: the test then
    // accepts whatever non-zero status comes.
    const Case cases[] = {
        {"retention rule", "BEFORE INSERT ON archAgingRule BEGIN SELECT RAISE(ABORT, 'refused'); END", 1},
        {"data path", "BEFORE INSERT ON MMDataPath BEGIN SELECT RAISE(ABORT, 'refused'); END", 0},
        {"copy row", "BEFORE INSERT ON archGroupCopy BEGIN SELECT RAISE(ABORT, 'refused'); END", 2},
    };
    for (const Case& c : cases) {
        sql(std::string("CREATE TRIGGER refuse ") + c.trigger);
        const long long before = copiesOfPolicy();
        const int status = hx.createPrimarySnapCopy(kPolicy, 0, "", nullptr);
        if (c.status != 0)
            EXPECT_EQ(status, c.status) << c.what;
        else
            EXPECT_NE(status, 0) << c.what;
        EXPECT_EQ(copiesOfPolicy(), before) << c.what;
        // Counts the whole table, which works because the fixture's primary copy has no retention
        // rule row.
        EXPECT_EQ(count("archAgingRule"), 0) << c.what;
        sql("DROP TRIGGER refuse");
    }
}

// A transaction that cannot start, or a name that cannot be looked up, gives
// the catalogue's code and writes nothing.
TEST_F(PrimarySnapCopyTest, CatalogueFailuresGiveTheirCodeAndWriteNothing) {
    using zk::db::faults::Point;
    const struct {
        const char* what;
        Point point;
        // How many operations at this point succeed before the fault strikes. With 1 the first
        // fetch goes through and the second fails, which the expected line shows to be the name
        // look-up.
        int passes;
        const char* name;
        const char* logged;
    } cases[] = {
        {"transaction", Point::Start, 0, "", "Failed to start transaction. DB layer error[1025]"},
        {"asked-for name", Point::Fetch, 1, "Snap",
         "DB Error querying archGroupCopy table for name [Snap] and archGroupId [10]. Error[1025/injected"},
        {"default name", Point::Fetch, 1, "", "DB Error querying archGroupCopy table. Error[1025/injected"},
    };
    const long long before = copiesOfPolicy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // Set only after the copies were counted, so that the count cannot use up a pass. The code
        // 1025 must come back unchanged as the status.
        zk::db::faults::injectAfter(c.point, c.passes, 1025);
        EXPECT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, c.name, nullptr), 1025);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(copiesOfPolicy(), before);
        zk::db::faults::clearAll();
    }
}

// The audit names no library or media agent that the catalogue does not know.
TEST_F(PrimarySnapCopyTest, TheAuditLeavesOutWhatItCannotFind) {
    zk::test::AuditStub audit(ARCHMGR_AUDIT_STUB_DIR);
    // The creation itself needs neither row: it still returns 0 and logs one line for each name it
    // could not find.
    sql("DELETE FROM MMLibrary; DELETE FROM APP_Client");
    ASSERT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, "", nullptr), 0);
    ASSERT_EQ(audit.calls().size(), 1u);
    EXPECT_EQ(audit.calls()[0], (AuditStubCall{kPolicy, "Primary Snap", "", ""}));
    EXPECT_TRUE(log.contains("Unable to get library name for drivepool id[7]"));
    EXPECT_TRUE(log.contains("Unable to get client details for client id[3]"));
}

TEST_F(PrimarySnapCopyTest, CommitFailureIsReturnedAndNothingStays) {
    zk::db::faults::injectAfter(zk::db::faults::Point::Commit, 0, 5);
    const long long before = copiesOfPolicy();
    EXPECT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, "", nullptr), 5);
    EXPECT_EQ(copiesOfPolicy(), before);
}

TEST_F(PrimarySnapCopyTest, CallersTransactionIsNeitherCommittedNorRolledBack) {
    zk::test::AuditStub audit(ARCHMGR_AUDIT_STUB_DIR);
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        ASSERT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, "", &tran), 0);
        EXPECT_TRUE(tran.isActive());
        EXPECT_EQ(audit.calls().size(), 1u);  // before the caller commits
        tran.rollbackTran();
    }
    // The caller's rollback removed the copy; had the creation committed by itself, the copy would
    // still be here.
    EXPECT_EQ(snapCopies(), 0);
    sql("CREATE TRIGGER refuse BEFORE INSERT ON MMDataPath BEGIN SELECT RAISE(ABORT, 'refused'); END");
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_NE(hx.createPrimarySnapCopy(kPolicy, 0, "", &tran), 0);
    // After a failure too the transaction stays open, and it is up to the caller to roll it back.
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
}

TEST_F(PrimarySnapCopyTest, SeesTheCallersUncommittedPrimaryCopy) {
    sql("UPDATE archGroup SET defaultCopy = 0");
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // Sets the primary copy only inside the open transaction. A look-up outside it would still
    // find 0 and refuse with -1, so success shows that the creation reads through the caller's
    // transaction.
    ASSERT_EQ(zk::test::execStatement(&tran, "UPDATE archGroup SET defaultCopy = ? WHERE id = 10", {m_primary}), 0);
    EXPECT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, "", &tran), 0);
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(snapCopies(), 1);
}

struct AuditCase {
    const char* what;
    const char* folder;
    int answer;  // with a non-zero answer the stand-in is loaded and refuses
};
class PrimarySnapAuditTest : public PrimarySnapCopyTest, public testing::WithParamInterface<AuditCase> {};

TEST_P(PrimarySnapAuditTest, FailureChangesNothing) {
    const AuditCase c = GetParam();
    // Has to be in place before the creation is called, and is erased at the end so that the
    // folder does not carry over into later tests.
    zk::settings::set("Platform", "LIBRARY_DIR", c.folder);
    std::unique_ptr<zk::test::AuditStub> audit;
    if (c.answer != 0) {
        audit = std::make_unique<zk::test::AuditStub>(c.folder);
        audit->answer(c.answer);
    }
    EXPECT_EQ(hx.createPrimarySnapCopy(kPolicy, 0, "", nullptr), 0);
    EXPECT_EQ(snapCopies(), 1);
    if (audit) {
        EXPECT_EQ(audit->calls().size(), 1u);
    }
    zk::settings::erase("Platform", "LIBRARY_DIR");
}

INSTANTIATE_TEST_SUITE_P(Audit, PrimarySnapAuditTest,
                         testing::Values(AuditCase{"library missing", "/nonexistent", 0},
                                         AuditCase{"entry missing", ARCHMGR_AUDIT_NOENTRY_DIR, 0},
                                         AuditCase{"audit refuses", ARCHMGR_AUDIT_STUB_DIR, 7}));

}  // namespace
