// The hourly roll-forward of every due mining property: once per clock hour,
// in one transaction that a failed step rolls back whole.
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/retention/mining/MiningTest.h"

namespace miningtest {
namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

class MiningRollForward : public MiningTest {
protected:
    void SetUp() override { setClock(localTime(2026, 2, 5, 10, 20)); }

    static PropRow january(int policy) {
        PropRow row = february(0, policy);
        row.currPeriodBegin = localTime(2026, 1, 1);
        row.currPeriodEnd = localTime(2026, 2, 1);
        return row;
    }

    std::string periodOf(int policy) const {
        return localText(stored("prevPeriodBegin", policy)) + " | " + localText(stored("currPeriodBegin", policy)) +
               " - " + localText(stored("currPeriodEnd", policy)) + " | " +
               localText(stored("nextPeriodEnd", policy));
    }

    static int rollForward() { return AMMiningProp(nullptr).updateAllPeriod(static_cast<long>(localTime(2026, 2, 5))); }
};

TEST_F(MiningRollForward, RollsDuePropertiesOncePerClockHour) {
    insertProp(january(10));
    PropRow daily;
    daily.archGroupId = 11;
    daily.type = kDaily;
    daily.dayNumber = 0;
    daily.startTime = localTime(2026, 1, 1, 13, 45);
    insertProp(daily);
    PropRow quarterly;  // without a calendar row: quarters from January
    quarterly.archGroupId = 12;
    quarterly.numPeriod = 3;
    insertProp(quarterly);
    EXPECT_EQ(rollForward(), 0);
    EXPECT_EQ(periodOf(10), "2026-01-01 00:00 | 2026-02-01 00:00 - 2026-03-01 00:00 | 2026-04-01 00:00");
    EXPECT_EQ(periodOf(12), "2025-10-01 00:00 | 2026-01-01 00:00 - 2026-04-01 00:00 | 2026-07-01 00:00");
    EXPECT_EQ(periodOf(11), "2026-02-04 00:00 | 2026-02-05 00:00 - 2026-02-06 00:00 | 2026-02-07 00:00")
        << "a property without periods gets them, at midnights";
    EXPECT_TRUE(capture.contains("Starting"));
    AMMiningProp same(kPolicy, nullptr);
    ASSERT_EQ(same.lookupProp(0), 0);
    EXPECT_EQ(same.updatePeriod(), 0) << "no row changes, and that is no failure";

    sql("UPDATE archGroupMiningProp SET currPeriodEnd = " + std::to_string(localTime(2026, 2, 1)) +
        " WHERE archGroupId = 10");
    setClock(localTime(2026, 2, 5, 10, 59));
    EXPECT_EQ(rollForward(), 0);
    EXPECT_EQ(stored("currPeriodEnd"), localTime(2026, 2, 1)) << "the same clock hour";
}

// A property without a period begin whose calendar cannot be read gets no
// periods: the pass leaves its row as it was, outer periods too.
TEST_F(MiningRollForward, APropertyWhoseCalendarCannotBeReadKeepsItsRow) {
    PropRow row = february(0, 10);
    row.currPeriodBegin = 0;
    row.prevPeriodBegin = 1;
    row.nextPeriodEnd = 1;
    insertProp(row);
    sql("UPDATE archGroupMiningProp SET calendarId = 99 WHERE archGroupId = 10");
    const std::string before = periodOf(10);
    EXPECT_EQ(rollForward(), 0);
    EXPECT_EQ(periodOf(10), before);
}

// The pass takes the properties of a time-based type (weekly, daily, monthly,
// n-th weekday) whose period has ended by its time, or that lack a period
// begin or end; the others keep their periods as they are.
TEST_F(MiningRollForward, RollsOnlyTimeBasedPropertiesThatAreDue) {
    const long long passTime = localTime(2026, 2, 5);
    const struct Case {
        const char* what;
        int type;
        long long begin, end;
        bool rolled;
    } cases[] = {
        {"a weekly property whose period has ended", kWeekly, localTime(2026, 1, 26), localTime(2026, 2, 2), true},
        {"an n-th weekday property whose period has ended", kNthWeekday, localTime(2026, 1, 1),
         localTime(2026, 2, 1), true},
        {"a period ending at the pass's time", kMonthly, localTime(2026, 1, 5), passTime, true},
        {"a period ending after it", kMonthly, localTime(2026, 1, 6), passTime + 1, false},
        {"no period begin", kMonthly, 0, localTime(2026, 3, 1), true},
        {"a period begun at 1", kMonthly, 1, passTime + 1, false},
        {"no period end", kMonthly, localTime(2026, 2, 1), 0, true},
        {"an hourly property has no periods to roll", kHourly, localTime(2026, 1, 1), localTime(2026, 2, 1), false},
    };
    int policy = 20;
    for (const Case& c : cases) {
        PropRow row;
        row.archGroupId = ++policy;
        row.type = c.type;
        row.currPeriodBegin = c.begin;
        row.currPeriodEnd = c.end;
        insertProp(row);
    }
    std::vector<std::string> before;
    for (int p = 21; p <= policy; ++p) before.push_back(periodOf(p));
    EXPECT_EQ(rollForward(), 0);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(periodOf(21 + static_cast<int>(i)) != before[i], cases[i].rolled) << cases[i].what;
    EXPECT_FALSE(capture.contains("Skipping storage policy"));
}

// A step that fails fails the pass and rolls back what it wrote before; so
// does a failed start.
TEST_F(MiningRollForward, AFailedStepRollsThePassBack) {
    sql("INSERT INTO APP_CustomCalendar (id, calType, beginMonth) VALUES (5, 3, 1)");
    insertProp(january(9));
    insertProp(january(10));
    sql("UPDATE archGroupMiningProp SET calendarId = 5 WHERE archGroupId = 10");
    injectNext(Point::Call, 2011, "archMonthlyIncrement");
    EXPECT_EQ(rollForward(), 2);
    EXPECT_EQ(count("archGroupMiningProp WHERE currPeriodEnd = " + std::to_string(localTime(2026, 2, 1))), 2);

    injectNext(Point::Start, 2011);
    setClock(localTime(2026, 2, 5, 11));
    EXPECT_EQ(rollForward(), 2);
    EXPECT_TRUE(capture.contains("Error starting transaction: "));
}

}  // namespace
}  // namespace miningtest
