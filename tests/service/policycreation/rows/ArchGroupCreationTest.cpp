// New storage policy rows: the name, incremental and log policy checks, the
// defaults the row takes, and the transaction it is written in.
#include "service/policycreation/PolicyRowRecords.h"
#include "tests/service/policycreation/rows/RowsTestKit.h"

namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

// Policies 10 "SP-Main" and 20 "SP-Log", and 30 "SP-WithLog" whose log policy is 20.
class ArchGroupCreation : public rowstest::RowsTest {
protected:
    // The highest id here is 30, so the tests take an id above 30 as that of a new row, and a
    // count of 3 as proof that nothing was added.
    void SetUp() override {
        sql("INSERT INTO archGroup (id, name, logSP) VALUES (10, 'SP-Main', 0), (20, 'SP-Log', 0), "
            "(30, 'SP-WithLog', 20)");
    }
    // An incrSP or logSP of 0 means none and passes the checks. Both are 64 bits wide so that a
    // test can pass an id that does not fit the column.
    static CreateArchGroupArgs_t args(const std::string& name, int64_t incrSP = 0, int64_t logSP = 0) {
        CreateArchGroupArgs_t a;
        a.name = name;
        a.incrSP = incrSP;
        a.logSP = logSP;
        return a;
    }
};

TEST_F(ArchGroupCreation, RefusalsAddNoRowAndLeaveTheCallersTransactionOpen) {
    // The cases also fix the order of the checks. A taken name gives 7 even with a log policy that
    // would be refused with 228, and a valid incrSP does not hide a missing logSP.
    struct Case {
        const char* name;
        int64_t incrSP, logSP;
        int status;
        const char* line;  // null: no line
    } cases[] = {
        {"", 0, 0, 2, "ArMgr::createArchGroup() failed: input storage policy name is empty"},
        {"SP-Main", 10, 20, 7, nullptr},
        {"SP-Main", 0, 30, 7, nullptr},  // policy 10, which has the name, is read before policy 30
        {"New", 99, 0, 4, "ArMgrHX::createArchGroup(): incrSP [99] does not exists."},
        {"New", 0, 99, 228, "ArMgrHX::createArchGroup(): logSP [99] does not exists."},
        {"New", 10, 99, 228, "ArMgrHX::createArchGroup(): logSP [99] does not exists."},
        {"New", 0, 30, 228,
         "ArMgrHX::createArchGroup(): Selected logSP [30] is invalid because same LogSP already configured with "
         "other LogSP."},
        // Too wide for their column: no policy, never policy 10 or 20 of the low halves.
        {"New", (int64_t{1} << 32) + 10, 0, 4, "ArMgrHX::createArchGroup(): incrSP [4294967306] does not exists."},
        {"New", 0, (int64_t{1} << 32) + 20, 228, "ArMgrHX::createArchGroup(): logSP [4294967316] does not exists."},
    };
    for (const Case& c : cases) {
        // Each refusal runs once with no transaction given and once inside the caller's, and has
        // to give the same status and log line both times.
        for (bool callers : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (callers ? " in the caller's transaction" : ""));
            // Without this, a line logged in the round before could satisfy the check of this one.
            log.clear();
            DBtran tran;
            if (callers) {
                ASSERT_EQ(tran.startTran(), 0);
            }
            CreateArchGroupArgs_t a = args(c.name, c.incrSP, c.logSP);
            a.tran = callers ? &tran : nullptr;
            CreateArchGroupRet_t ret;
            EXPECT_EQ(hx.createArchGroup(&a, &ret), c.status);
            // A taken name is refused silently, so for those cases the log has to be empty, not
            // just free of a certain line.
            if (c.line) EXPECT_TRUE(log.contains(c.line));
            else EXPECT_TRUE(log.lines().empty());
            EXPECT_EQ(ret.archGroupId, 0);
            // False when the caller passed none, as this object was never started; true when it
            // did, as a refusal must not end the caller's transaction.
            EXPECT_EQ(tran.isActive(), callers);
            if (callers) {
                // Commits instead of rolling back, so that a row written before the refusal would
                // stay and show in the count below.
                EXPECT_EQ(tran.commitTran(), 0);
            }
            EXPECT_EQ(count("archGroup"), 3);
        }
    }
}

TEST_F(ArchGroupCreation, RowTakesTheArgumentsWithDefaultsForTypeAndBlockSize) {
    // The name differs from "SP-Main" only by case: names compare byte for byte.
    CreateArchGroupArgs_t a = args("sp-main", 10, 20);
    a.description = "the description";
    // Type 0 is stored as 1, and the block size, left unset here, as 128. The second policy below
    // sets both and keeps its values.
    a.type = 0;
    a.maxStreams = 5;
    a.flags = 0x40;
    a.TimeZoneType = 2;
    a.TimeZone = "Europe/Paris";
    CreateArchGroupRet_t ret;
    ASSERT_EQ(hx.createArchGroup(&a, &ret), 0);
    ASSERT_GT(ret.archGroupId, 30);
    EXPECT_TRUE(ret.errorText.empty());
    const std::string row = catalog.text(
        "SELECT printf('%s|%s|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%s|%d|%d|%d', name, description, defaultCopy, maxStreams, "
        "type, incrSP, SIBlockSizeKB, AuxCopyAlertGB, AuxCopyAlertDays, flags, logSP, TimeZoneType, TimeZone, "
        "defaultSnapCopy, origQDquadrelID, origQDarchGroupId) FROM archGroup WHERE id = " +
        std::to_string(ret.archGroupId));
    // In column order: no default copy yet, 5 streams, type 1, incrSP 10, block size 128, both
    // alerts at -1, flags 64 (0x40), logSP 20, then the time zone. The last three zeros are the
    // snapshot copy and the origin columns.
    EXPECT_EQ(row, "sp-main|the description|0|5|1|10|128|-1|-1|64|20|2|Europe/Paris|0|0|0");

    CreateArchGroupArgs_t kept = args("ER policy");
    kept.type = 2;
    kept.SIBlockSizeKB = 512;
    ASSERT_EQ(hx.createArchGroup(&kept, &ret), 0);
    // Packs two columns into one number: 2 * 10000 + 512 = 20512. The block size stays below
    // 10000, so the two cannot run into each other.
    EXPECT_EQ(catalog.scalar("SELECT type * 10000 + SIBlockSizeKB FROM archGroup WHERE id = " +
                             std::to_string(ret.archGroupId)),
              20512);
}

TEST_F(ArchGroupCreation, CallersTransactionDecidesWhetherTheRowStays) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    CreateArchGroupArgs_t a = args("Pending");
    a.tran = &tran;
    CreateArchGroupRet_t ret;
    ASSERT_EQ(hx.createArchGroup(&a, &ret), 0);
    EXPECT_GT(ret.archGroupId, 30);
    EXPECT_TRUE(tran.isActive());
    // The name is taken inside the transaction already.
    EXPECT_EQ(hx.createArchGroup(&a, &ret), 7);
    // The rollback succeeds after the refused second call too, so that refusal left the
    // transaction usable.
    EXPECT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(count("archGroup WHERE name = 'Pending'"), 0);
}

TEST_F(ArchGroupCreation, DatabaseFailuresRollBackTheOwnTransaction) {
    CreateArchGroupRet_t ret;
    CreateArchGroupArgs_t a = args("New", 10, 20);

    // Each injected fault is used up by the call after it, so one argument record serves for all
    // the failures in turn.
    injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.createArchGroup(&a, &ret), 2);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::createArchGroup() - "));

    // The fetch that fails belongs to the check of existing policies, before any insert. The
    // caller gets 2, not the database's 2001.
    injectNext(Point::Fetch, 2001);
    EXPECT_EQ(hx.createArchGroup(&a, &ret), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::createArchGroup failed retrieving row in archGroupTbl: "));

    // A failed commit gives its own code; the id the insert took is reported but not kept.
    injectNext(Point::Commit, 1025);
    EXPECT_EQ(hx.createArchGroup(&a, &ret), 1025);
    EXPECT_GT(ret.archGroupId, 30);
    EXPECT_TRUE(log.contains("Error committing transaction in ArMgrHX::createArchGroup() - [1025, "));
    EXPECT_EQ(count("archGroup"), 3);

    // The trigger stays in the catalogue and blocks later inserts as well, which is why this case
    // comes last.
    refuseInserts("archGroup");
    // The failed commit left an id above 30 in the record; clearing it keeps that id out of the
    // check for 0 below.
    ret = {};
    EXPECT_EQ(hx.createArchGroup(&a, &ret), 2);
    EXPECT_NE(ret.errorText.find("refused by test"), std::string::npos) << ret.errorText;
    EXPECT_TRUE(log.contains("Error inserting row in ArMgrHX::createArchGroup: "));
    EXPECT_EQ(ret.archGroupId, 0);
    EXPECT_EQ(count("archGroup"), 3);
}

TEST_F(ArchGroupCreation, NameLongerThanItsColumnIsRefusedNotCut) {
    // One character more than the column's 576. The refusal must add no row; with one character
    // taken off, the same record is accepted and stored at full length.
    CreateArchGroupArgs_t a = args(std::string(577, 'n'));
    CreateArchGroupRet_t ret;
    EXPECT_EQ(hx.createArchGroup(&a, &ret), 2);
    EXPECT_EQ(count("archGroup"), 3);
    a.name.pop_back();
    EXPECT_EQ(hx.createArchGroup(&a, &ret), 0);
    EXPECT_EQ(catalog.scalar("SELECT LENGTH(name) FROM archGroup WHERE id = " + std::to_string(ret.archGroupId)), 576);
}

}  // namespace
