// The auxiliary-copy settings of a copy, with its start time kept on a local
// midnight and written back on the caller's transaction or one of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "service/jobviews/AuxCopyInfoRecords.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/TimeZone.h"

namespace {

using zk::db::faults::Point;
using zk::test::localText;
using zk::test::localTime;

// Copy 10: selective (type 2) when asked, flags 6, multiplexing 3, end time 99.
class AuxCopyInfo : public zk::test::CatalogTest {
protected:
    // Empties archGroupCopy before inserting, so a test can call it repeatedly and have exactly
    // one row, and any further copy must be added after the call. It leaves archSelectiveCopy
    // alone. The ASSERT inside ends only this helper, not the test that called it.
    void setCopy(long long startTime, int type = 0, long long id = 10) {
        ASSERT_EQ(catalog.exec("DELETE FROM archGroupCopy; INSERT INTO archGroupCopy (id, archGroupId, copy, name,"
                               " type, isActive, flags, maxMultiplex, endTime, startTime) VALUES (" +
                               std::to_string(id) + ", 1, 2, 'aux', " + std::to_string(type) + ", 1, 6, 3, 99, " +
                               std::to_string(startTime) + ")"),
                  0);
    }
    // Adds a calendar for copy 10 without removing an earlier one, so a test that loops has to
    // clear archSelectiveCopy itself.
    void setCalendar(long long startPeriod, long long nextPeriod) {
        ASSERT_EQ(catalog.exec("INSERT INTO archSelectiveCopy (copyId, type, numPeriod, startPeriod, nextPeriod)"
                               " VALUES (10, 4, 1, " +
                               std::to_string(startPeriod) + ", " + std::to_string(nextPeriod) + ")"),
                  0);
    }
    // Reads the column straight from the catalogue, so that a test can tell what was written apart
    // from what was answered in ret.
    long long stored(long long id = 10) const {
        return catalog.scalar("SELECT startTime FROM archGroupCopy WHERE id = " + std::to_string(id));
    }
    // With tran left null the call opens and commits a transaction of its own; otherwise the write
    // goes into the caller's. ret is passed on as it is, so values a test put there beforehand
    // show which fields the call touches.
    int info(GetAuxCopyInfoRet_t& ret, DBtran* tran = nullptr, int64_t copyId = 10) {
        GetAuxCopyInfoArgs_t args;
        args.copyId = copyId;
        args.dbTran = tran;
        return hx.getAuxCopyInfo(&args, &ret);
    }

    // A POSIX rule: one hour ahead of UTC, two from the last Sunday of March to the last Sunday of
    // October. The expected midnights depend on it, above all the one of 29 March 2026, the Sunday
    // on which the clock skips an hour.
    zk::test::TimeZone zone{"CET-1CEST,M3.5.0,M10.5.0/3"};
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// Exactly 23:00:00 goes forward to the next midnight, while one second later already goes back to
// the midnight the day began with. Zero and negative times are left as they are.
TEST_F(AuxCopyInfo, MovesAStartTimeOffMidnightToALocalMidnightAndWritesItBack) {
    struct Case {
        long long startTime;
        long long expected;
    };
    // On 29 March 14:35 is only 13 h 35 min after midnight. Subtracting the clock reading of 14 h
    // 35 min would land on 23:00 of 28 March, so that case fails if midnight is reached by plain
    // subtraction.
    const Case cases[] = {
        {localTime(2026, 7, 14), localTime(2026, 7, 14)},
        {localTime(2026, 7, 14, 23), localTime(2026, 7, 15)},
        {localTime(2026, 7, 14, 23) + 1, localTime(2026, 7, 14)},
        {localTime(2026, 7, 14, 14, 35) + 10, localTime(2026, 7, 14)},
        {localTime(2026, 12, 31, 23), localTime(2027, 1, 1)},
        {localTime(2026, 3, 29, 14, 35), localTime(2026, 3, 29)},  // the day summer time begins
        {0, 0},
        {-5, -5},
    };
    for (const Case& c : cases) {
        setCopy(c.startTime);
        GetAuxCopyInfoRet_t ret;
        ASSERT_EQ(info(ret), 0) << localText(c.startTime);
        EXPECT_EQ(ret.startTime, c.expected) << localText(c.startTime) << " became " << localText(ret.startTime);
        // The answer and the row must agree: returning the moved time without storing it would
        // pass the check above but fail here.
        EXPECT_EQ(stored(), c.expected) << localText(c.startTime);
        EXPECT_EQ(ret.name, "aux");
        // Type 0 is not selective, which is why these cases get by without a calendar row; a type
        // 2 copy without one is answered with 100.
        EXPECT_EQ(ret.type, 0);
        EXPECT_TRUE(ret.isActive);
        EXPECT_EQ(ret.flags, 6);
        EXPECT_EQ(ret.maxMultiplex, 3);
        EXPECT_EQ(ret.endTime, 99);
    }
}

// Both periods must be nonzero for the start time to stay at 14:35. With 5 and 0, or 0 and 7, the
// copy is treated like any other and moves to midnight.
TEST_F(AuxCopyInfo, ASelectiveCopyWithBothPeriodsSetKeepsItsStartTime) {
    const long long afternoon = localTime(2026, 7, 14, 14, 35);
    struct Case {
        long long startPeriod;
        long long nextPeriod;
        long long expected;
    };
    const long long midnight = localTime(2026, 7, 14);
    for (const Case& c : {Case{5, 7, afternoon}, Case{5, 0, midnight}, Case{0, 7, midnight}}) {
        setCopy(afternoon, 2);
        // setCopy does not touch this table, so without the delete the calendar of the previous
        // round would still be there beside the new one.
        ASSERT_EQ(catalog.exec("DELETE FROM archSelectiveCopy"), 0);
        setCalendar(c.startPeriod, c.nextPeriod);
        GetAuxCopyInfoRet_t ret;
        ASSERT_EQ(info(ret), 0);
        EXPECT_EQ(ret.selectiveCopy.copyId, 10);
        EXPECT_EQ(ret.selectiveCopy.type, 4);
        EXPECT_EQ(ret.selectiveCopy.nextPeriod, c.nextPeriod);
        EXPECT_EQ(stored(), c.expected) << c.startPeriod << " " << c.nextPeriod;
    }
}

// Copy 4 comes first by id and holds its own calendar, also off midnight: only
// copy 10's row, calendar and start time are read and written.
TEST_F(AuxCopyInfo, ReadsAndWritesOnlyTheAskedCopy) {
    const long long afternoon = localTime(2026, 7, 14, 14, 35);
    setCopy(afternoon, 2);
    // Inserted after setCopy, which would otherwise delete it. Copy 4's periods are 5 and 5, both
    // set, so reading its calendar by mistake would keep copy 10's start time.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name, type, isActive, flags,"
                           " maxMultiplex, endTime, startTime) VALUES (4, 1, 3, 'near', 2, 1, 1, 1, 1, " +
                           std::to_string(afternoon) + ");"
                           " INSERT INTO archSelectiveCopy (copyId, type, numPeriod, startPeriod, nextPeriod)"
                           " VALUES (4, 3, 1, 5, 5)"),
              0);
    // With startPeriod 0 copy 10 has to move to midnight, the opposite of what copy 4's calendar
    // would lead to, so a mix-up shows in the stored time.
    setCalendar(0, 7);
    GetAuxCopyInfoRet_t ret;
    ASSERT_EQ(info(ret), 0);
    EXPECT_EQ(ret.name, "aux");
    EXPECT_EQ(ret.selectiveCopy.copyId, 10);
    EXPECT_EQ(ret.selectiveCopy.type, 4);
    EXPECT_EQ(stored(), localTime(2026, 7, 14));
    EXPECT_EQ(catalog.scalar("SELECT startTime FROM archGroupCopy WHERE id = 4"), afternoon);
}

// A copy word from 2^31 is the negative number its column holds, widened with
// its sign or not: that copy is read and its start time written back. A word
// too wide names no copy, never copy 2^31 + 5 of its low half.
TEST_F(AuxCopyInfo, ACopyFrom2To31IsTheNegativeCopyItsColumnHolds) {
    // This is -2147483643. The word 0x80000005 is 2147483653, and 2147483653 - 2^32 gives the same
    // number, so both words share their low 32 bits.
    constexpr long long kCopyOfUpperHalf = INT32_MIN + 5;
    const long long afternoon = localTime(2026, 7, 14, 14, 35);
    const struct {
        int64_t word;
        int status;
        long long storedAfter;
    } cases[] = {
        {0x80000005, 0, localTime(2026, 7, 14)},
        {kCopyOfUpperHalf, 0, localTime(2026, 7, 14)},
        {(int64_t{1} << 32) + 0x80000005, 100, afternoon},
    };
    for (const auto& c : cases) {
        // Puts the afternoon time back each round; otherwise the midnight written by the first
        // word would hide a missing write for the second.
        setCopy(afternoon, 0, kCopyOfUpperHalf);
        GetAuxCopyInfoRet_t ret;
        EXPECT_EQ(info(ret, nullptr, c.word), c.status) << c.word;
        EXPECT_EQ(stored(kCopyOfUpperHalf), c.storedAfter) << c.word;
    }
}

TEST_F(AuxCopyInfo, MissingRowsAnswer100) {
    GetAuxCopyInfoRet_t ret;
    ret.name = "kept";
    // Set to a value no row supplies, to show that the calendar part is reset even when the copy
    // is not found, while the name set above survives.
    ret.selectiveCopy.copyId = 7;
    EXPECT_EQ(info(ret), 100);
    EXPECT_EQ(ret.name, "kept");
    EXPECT_EQ(ret.selectiveCopy.copyId, 0);
    EXPECT_TRUE(log.lines().empty()) << "a missing copy is not logged";

    // A selective copy without its calendar: the copy's fields are filled in.
    setCopy(localTime(2026, 7, 14, 14, 35), 2);
    // The same status as for a missing copy, but this time the copy's own fields are already
    // filled in and a line is logged, so 100 alone does not tell a caller which row was absent.
    EXPECT_EQ(info(ret), 100);
    EXPECT_EQ(ret.name, "aux");
    EXPECT_EQ(ret.selectiveCopy.copyId, 0);
    EXPECT_TRUE(log.contains("Error fetching row in ArMgrHX::getAuxCopyInfo(): "));
    // The missing calendar ends the call before the start time is written back.
    EXPECT_EQ(stored(), localTime(2026, 7, 14, 14, 35));

    // A failed fetch is answered with its own code, not with the 100 that stands for a missing
    // row.
    zk::db::faults::injectNext(Point::Fetch, 1025);
    EXPECT_EQ(info(ret), 1025);
}

// The call neither commits nor rolls back a transaction it was given, whether its write succeeds
// or fails.
TEST_F(AuxCopyInfo, ACallersTransactionCarriesTheWriteAndIsLeftOpen) {
    const long long afternoon = localTime(2026, 7, 14, 14, 35);
    setCopy(afternoon);
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    GetAuxCopyInfoRet_t ret;
    ASSERT_EQ(info(ret, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    EXPECT_EQ(stored(), afternoon) << "the caller rolled the write back";
    // The rollback undoes only the row. The moved time stays in ret, so after a rollback the
    // answer and the table differ.
    EXPECT_EQ(ret.startTime, localTime(2026, 7, 14));

    // A failed write inside it is the caller's to undo.
    ASSERT_EQ(tran.startTran(), 0);
    zk::db::faults::injectNext(Point::Register, 1025);
    // The status is DB_NOT_REGISTERED, not the injected 1025, because the statement never got
    // registered.
    EXPECT_EQ(info(ret, &tran), zk::db::DB_NOT_REGISTERED);
    EXPECT_TRUE(tran.isActive());
    EXPECT_TRUE(log.contains("Error updating archGroupCopy table in ArMgrHX::getAuxCopyInfo(): "));
    tran.rollbackTran();
}

TEST_F(AuxCopyInfo, FailuresOfItsOwnTransactionKeepTheStoredTime) {
    const long long afternoon = localTime(2026, 7, 14, 14, 35);
    // Set once, before the loop: each failure must leave the afternoon time in place, so every
    // case starts from the same row.
    setCopy(afternoon);
    struct Case {
        Point point;
        int status;
        const char* line;
    };
    // Failing to start or to commit is answered with 2, whereas a failed update keeps its own
    // status. The log is not cleared between cases, so each one needs a line of its own to look
    // for.
    const Case cases[] = {
        {Point::Start, 2, "Error starting transaction in ArMgrHX::getAuxCopyInfo(): "},
        {Point::Commit, 2, "Error committing transaction in ArMgrHX::getAuxCopyInfo(): [1025, "},
        {Point::Register, zk::db::DB_NOT_REGISTERED, "Error updating archGroupCopy table in ArMgrHX::getAuxCopyInfo(): "},
    };
    for (const Case& c : cases) {
        zk::db::faults::injectNext(c.point, 1025);
        GetAuxCopyInfoRet_t ret;
        EXPECT_EQ(info(ret), c.status) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        EXPECT_EQ(ret.startTime, localTime(2026, 7, 14)) << "the answer holds the moved time";
        EXPECT_EQ(stored(), afternoon) << c.line;
    }
}

}  // namespace
