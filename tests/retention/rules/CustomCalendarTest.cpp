// The custom-calendar stand-in answers 0xC0003 whenever the calendar's months
// cannot place the time or a period's first month.
#include <gtest/gtest.h>

#include "platform/calendar/CustomCalendar.h"
#include "tests/retention/CopyRows.h"

namespace {

using namespace retention::test;

constexpr long long kMay2026 = 1778889600;  // 2026-05-16 00:00 as local seconds

class CustomCalendarTest : public zk::test::CatalogTest {
protected:
    int ask(int calendarId) {
        int64_t out[6] = {-1, -1, -1, -1, -1, -1};
        return CustomCalendar().getStartDayTime(kMay2026, calendarId, out[0], out[1], out[2], out[3], out[4],
                                                out[5], nullptr);
    }
};

TEST_F(CustomCalendarTest, ACalendarThatCannotPlaceTheTimeAnswers0xC0003) {
    insertCalendar(catalog, {1, 3, 2026, 1, 1});  // no months
    insertCalendar(catalog, {2, 3, 2026, 1, 1});  // months after the time
    insertCalendar(catalog, {3, 3, 2026, 1, 1});  // the month holding it, but not its year's first month
    insertCalendar(catalog, {4, 3, 2026, 1, 1});  // May and the months before it: answers
    insertCalendar(catalog, {5, 3, 2026, 1, 1});  // months that all end before the time
    // Its sixth month holds the time, from the time's day on: answers (and is no month of calendar 4).
    insertCalendar(catalog, {6, 3, 2026, 1, 1});
    insertCalendar(catalog, {7, 3, 2026, 1, 1});  // as 4, but its year's first month starts on no date
    ASSERT_EQ(catalog.exec("INSERT INTO APP_CustomCalendarMonths (calendarId, year, month, daysCount, startDate, "
                           "endDate) VALUES (2, 2026, 7, 31, '2026-07-01', '2026-07-31'), "
                           "(3, 2026, 5, 31, '2026-05-01', '2026-05-31'), "
                           "(3, 2026, 4, 30, '2026-04-01', '2026-04-30'), "
                           "(4, 2026, 1, 31, '2026-01-01', '2026-01-31'), "
                           "(4, 2026, 4, 30, '2026-04-01', '2026-04-30'), "
                           "(4, 2026, 5, 31, '2026-05-01', '2026-05-31'), "
                           "(5, 2026, 1, 31, '2026-01-01', '2026-01-31'), "
                           "(5, 2026, 4, 30, '2026-04-01', '2026-04-30'), "
                           "(6, 2026, 1, 31, '2026-01-01', '2026-01-31'), "
                           "(6, 2026, 4, 45, '2026-04-01', '2026-05-15'), "
                           "(6, 2026, 6, 31, '2026-05-16', '2026-06-15'), "
                           "(7, 2026, 1, 31, 'January', '2026-01-31'), "
                           "(7, 2026, 4, 30, '2026-04-01', '2026-04-30'), "
                           "(7, 2026, 5, 31, '2026-05-01', '2026-05-31')"),
              0);
    const struct {
        int calendarId;
        int expected;
    } cases[] = {{1, 0xC0003}, {2, 0xC0003}, {3, 0xC0003}, {4, 0}, {5, 0xC0003}, {6, 0}, {7, 0xC0003}, {99, 0xC0003}};
    for (const auto& c : cases) EXPECT_EQ(ask(c.calendarId), c.expected) << c.calendarId;
}

}  // namespace
