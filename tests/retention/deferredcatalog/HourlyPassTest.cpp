// The hourly passes of the deferred-catalog picker: the roll-forward of every
// due property and the pick of every policy that picks the last full of its
// periods, each at most once per clock hour of the clock.
#include "platform/db/DBFaults.h"
#include "tests/retention/deferredcatalog/DeferredCatalogTest.h"

namespace deferredtest {
namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

class HourlyPass : public DeferredCatalogTest {
protected:
    void SetUp() override { setClock(localTime(2025, 2, 5, 10, 20)); }

    // A monthly property whose current period (January) has ended.
    static PropertyRow januaryOf(int policy) {
        PropertyRow row;
        row.archGroupId = policy;
        row.currPeriodBegin = localTime(2025, 1, 1);
        row.currPeriodEnd = localTime(2025, 2, 1);
        return row;
    }

    std::string periodOf(int policy) const {
        const std::string where = " FROM ArchDeferredCatalogProp WHERE archGroupId = " + std::to_string(policy);
        return localText(catalog.scalar("SELECT prevPeriodBegin" + where)) + " | " +
               localText(catalog.scalar("SELECT currPeriodBegin" + where)) + " - " +
               localText(catalog.scalar("SELECT currPeriodEnd" + where)) + " | " +
               localText(catalog.scalar("SELECT nextPeriodEnd" + where));
    }

    static int rollForward() { return AMDeferredCatalogProp::updateAllPeriod(static_cast<long>(localTime(2025, 2, 5, 10))); }
};

TEST_F(HourlyPass, RollsDuePropertiesForwardOncePerClockHour) {
    insertProperty(januaryOf(10));
    PropertyRow daily;
    daily.archGroupId = 11;
    daily.type = kDaily;
    daily.dayNumber = 0;
    insertProperty(daily);
    // Policies 12 and 13 lack only the begin or only the end of February.
    PropertyRow withoutBegin = januaryOf(12);
    withoutBegin.currPeriodBegin = 0;
    withoutBegin.currPeriodEnd = localTime(2025, 3, 1);
    insertProperty(withoutBegin);
    PropertyRow withoutEnd = januaryOf(13);
    withoutEnd.currPeriodBegin = localTime(2025, 2, 1);
    withoutEnd.currPeriodEnd = 0;
    insertProperty(withoutEnd);
    const char* february = "2025-01-01 00:00 | 2025-02-01 00:00 - 2025-03-01 00:00 | 2025-04-01 00:00";
    EXPECT_EQ(rollForward(), 0);
    EXPECT_EQ(periodOf(10), february);
    EXPECT_EQ(periodOf(11), "2025-02-04 00:00 | 2025-02-05 00:00 - 2025-02-06 00:00 | 2025-02-07 00:00")
        << "a property without periods gets them";
    EXPECT_EQ(periodOf(12), february);
    EXPECT_EQ(periodOf(13), february);

    sql("UPDATE ArchDeferredCatalogProp SET currPeriodBegin = " + std::to_string(localTime(2025, 1, 1)) +
        ", currPeriodEnd = " + std::to_string(localTime(2025, 2, 1)) + " WHERE archGroupId = 10");
    setClock(localTime(2025, 2, 5, 10, 59));
    EXPECT_EQ(AMDeferredCatalogProp::updateAllPeriod(static_cast<long>(localTime(2025, 3, 5))), 0);
    EXPECT_EQ(catalog.scalar("SELECT currPeriodEnd FROM ArchDeferredCatalogProp WHERE archGroupId = 10"),
              localTime(2025, 2, 1))
        << "the same clock hour, whatever the time given";
    setClock(localTime(2025, 2, 5, 11));
    EXPECT_EQ(rollForward(), 0);
    EXPECT_EQ(periodOf(10), february);
}

// A stale row whose type has no periods cannot move: it is logged and left,
// and the other properties still move on.
TEST_F(HourlyPass, AStaleRowWithoutPeriodsIsSkipped) {
    PropertyRow stale = januaryOf(9);
    stale.type = 1;
    insertProperty(stale);
    insertProperty(januaryOf(10));
    EXPECT_EQ(rollForward(), 0);
    EXPECT_TRUE(capture.contains("Skipping storage policy [9]: its selection type [1] has no periods to roll forward"));
    EXPECT_EQ(catalog.scalar("SELECT currPeriodEnd FROM ArchDeferredCatalogProp WHERE archGroupId = 9"),
              localTime(2025, 2, 1));
    EXPECT_EQ(catalog.scalar("SELECT currPeriodEnd FROM ArchDeferredCatalogProp WHERE archGroupId = 10"),
              localTime(2025, 3, 1));
}

// A step that fails fails the pass and rolls back what it wrote before.
TEST_F(HourlyPass, AFailedStepRollsThePassBack) {
    sql("INSERT INTO APP_CustomCalendar (id, calType, beginMonth) VALUES (5, 3, 1)");
    insertProperty(januaryOf(9));
    PropertyRow custom = januaryOf(10);
    custom.calendarId = 5;
    insertProperty(custom);
    injectNext(Point::Call, 2011, "archMonthlyIncrement");
    EXPECT_EQ(rollForward(), 2);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchDeferredCatalogProp WHERE currPeriodEnd = " +
                             std::to_string(localTime(2025, 2, 1))),
              2);
    injectNext(Point::Start, 2011);
    setClock(localTime(2025, 2, 5, 11));
    EXPECT_EQ(rollForward(), 2);
    EXPECT_TRUE(capture.contains("Error starting transaction: "));
}

// Picked each hour: enabled hourly, daily, weekly and monthly properties that
// have started and pick the last full, or copy from another than the
// policy's default snapshot copy. Policy 19 copies from none, and its
// default snapshot copy (6) is another than policy 12's source. Policy 20
// started right at the first pass's time.
TEST_F(HourlyPass, PicksTheLastFullOfQualifyingPoliciesOncePerClockHour) {
    sql("INSERT INTO archGroup (id, defaultSnapCopy) VALUES (10, 5), (11, 5), (12, 5), (13, 5), (14, 5), (15, 5), "
        "(16, 5), (17, 5), (18, 5), (19, 6), (20, 5)");
    const struct Policy {
        int id, flags, type, enabled, sourceCopyId;
        long long startTime;
    } policies[] = {
        {10, kLastFull, kMonthly, 1, 0, 0},  {11, 0, kMonthly, 1, 7, 0},           {12, 0, kMonthly, 1, 5, 0},
        {13, kLastFull, kNthWeekday, 1, 0, 0}, {14, kLastFull, kMonthly, 0, 0, 0},
        {15, kLastFull, kMonthly, 1, 0, localTime(2025, 3, 1)},
        {16, kLastFull, kHourly, 1, 0, 0},     {17, kLastFull, kDaily, 1, 0, 0},  {18, kLastFull, kWeekly, 1, 0, 0},
        {19, 0, kMonthly, 1, 0, 0},            {20, kLastFull, kMonthly, 1, 0, localTime(2025, 2, 5, 10)},
    };
    for (const Policy& p : policies) {
        PropertyRow row;
        row.archGroupId = p.id;
        row.flags = p.flags;
        row.type = p.type;
        row.enabled = p.enabled;
        row.sourceCopyId = p.sourceCopyId;
        row.startTime = p.startTime;
        row.dayNumber = p.type == kNthWeekday ? 9 : 1;
        row.currPeriodBegin = localTime(2025, 2, 1);
        row.currPeriodEnd = localTime(2025, 3, 1);
        row.prevPeriodBegin = localTime(2025, 1, 1);
        row.nextPeriodEnd = localTime(2025, 4, 1);
        insertProperty(row);
        insertJob(p.id, 500 + p.id, localTime(2025, 2, 2), 101, p.id);
    }
    AMDeferredCatalogProp picker(nullptr);
    injectNext(Point::Call, 2011, "archDeferredCatalogPickJobs");
    EXPECT_EQ(picker.pickLastFullOfPeriod(static_cast<long>(localTime(2025, 2, 5, 10))), -1)
        << "the first policy's pick fails";
    EXPECT_EQ(jobStates(), "10:101 11:102 12:101 13:101 14:101 15:101 16:102 17:102 18:102 19:101 20:102");
    sql("UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 101");
    EXPECT_EQ(picker.pickLastFullOfPeriod(static_cast<long>(localTime(2025, 2, 5, 10))), 0);
    EXPECT_EQ(jobStates(), "10:101 11:101 12:101 13:101 14:101 15:101 16:101 17:101 18:101 19:101 20:101")
        << "the same clock hour";
    setClock(localTime(2025, 2, 5, 11));
    EXPECT_EQ(picker.pickLastFullOfPeriod(static_cast<long>(localTime(2025, 2, 5, 11))), 0);
    EXPECT_EQ(jobStates(), "10:102 11:102 12:101 13:101 14:101 15:101 16:102 17:102 18:102 19:101 20:102");
}

}  // namespace
}  // namespace deferredtest
