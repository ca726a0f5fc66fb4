/*
 * Finds where the custom month, year, half year and quarter holding a local time begin. The time
 * becomes a 'YYYY-MM-DD' day, that day selects a month row, and the starts of the other periods
 * are reached by counting whole months back from it. Each start is then read from its own month
 * row, because custom months need not have a regular length. A calendar, month or start date that
 * is not there becomes kCannotAnswer, while other database codes pass through unchanged.
 */
#include "platform/calendar/CustomCalendar.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;
using zk::db::DBRowValues;

// Both ends of a month are inclusive, and where months overlap the one that starts last wins.
constexpr const char* kMonthHoldingSql =
    "SELECT year, month FROM APP_CustomCalendarMonths"
    " WHERE calendarId = ? AND startDate <= ? AND endDate >= ? ORDER BY startDate DESC LIMIT 1";
constexpr const char* kMonthStartSql =
    "SELECT startDate FROM APP_CustomCalendarMonths WHERE calendarId = ? AND year = ? AND month = ?";
constexpr const char* kBeginMonthSql = "SELECT beginMonth FROM APP_CustomCalendar WHERE id = ?";

// A custom month as a count of months: year × 12 + month - 1.
struct MonthIndex {
    // Counting from zero lets a step back cross a year by plain subtraction: year 2024 month 1 is
    // 24288, and one less gives year 2023 month 12.
    long long value;
    long long year() const { return value / 12; }
    long long month() const { return value % 12 + 1; }
};

std::string dateText(int64_t local) {
    const auto t = static_cast<time_t>(local);
    // The time is already shifted by the zone's offset, so it is split as UTC; localtime would
    // shift it a second time.
    std::tm day{};
    gmtime_r(&t, &day);
    // Room for any field values: a text cut short would name another day.
    char text[3 * 12];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}

// Midnight of a 'YYYY-MM-DD' day as local seconds; false for another text.
bool midnightOf(const std::string& date, int64_t& local) {
    std::tm day{};
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &day.tm_year, &day.tm_mon, &day.tm_mday) != 3) return false;
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    // timegm, the counterpart of the gmtime_r in dateText, keeps the result in the same shifted
    // seconds.
    local = static_cast<int64_t>(timegm(&day));
    return true;
}

// A database code, or the calendar's answer for a missing row.
int missingAsCannotAnswer(int rc) { return rc == DB_NO_DATA ? CustomCalendar::kCannotAnswer : rc; }

int monthStart(int calendarId, MonthIndex month, int64_t& local) {
    DBRowValues row;
    const int rc = zk::db::queryOneRow(nullptr, kMonthStartSql, {calendarId, month.year(), month.month()}, row);
    if (rc != DB_OK) return missingAsCannotAnswer(rc);
    return midnightOf(zk::db::asText(row[0]), local) ? DB_OK : CustomCalendar::kCannotAnswer;
}

}  // namespace

int CustomCalendar::getStartDayTime(int64_t local, int calendarId, int64_t& monthStartOut, int64_t& yearStart,
                                    int64_t& halfYearStart, int64_t& quarterStart, int64_t& unused5,
                                    int64_t& unused6, void*) {
    unused5 = 0;
    unused6 = 0;
    DBRowValues calendar;
    int rc = zk::db::queryOneRow(nullptr, kBeginMonthSql, {calendarId}, calendar);
    if (rc != DB_OK) return missingAsCannotAnswer(rc);
    const std::string date = dateText(local);
    DBRowValues holding;
    rc = zk::db::queryOneRow(nullptr, kMonthHoldingSql, {calendarId, date, date}, holding);
    if (rc != DB_OK) return missingAsCannotAnswer(rc);
    const MonthIndex current{zk::db::asInt64(holding[0]) * 12 + zk::db::asInt64(holding[1]) - 1};
    // Months since the year began: the year starts with the month numbered beginMonth.
    const long long intoYear = ((zk::db::asInt64(holding[1]) - zk::db::asInt64(calendar[0])) % 12 + 12) % 12;
    // With month 2 of 2024 and intoYear 10, the year began 10 months back (month 4 of 2023), the
    // half year 10 % 6 = 4 back (month 10 of 2023) and the quarter 10 % 3 = 1 back (month 1 of
    // 2024).
    const struct {
        long long back;
        int64_t& out;
    } periods[] = {
        {0, monthStartOut}, {intoYear, yearStart}, {intoYear % 6, halfYearStart}, {intoYear % 3, quarterStart}};
    for (const auto& period : periods) {
        rc = monthStart(calendarId, MonthIndex{current.value - period.back}, period.out);
        // The outputs are written in turn, so after a failure here the earlier ones are already
        // set; callers must go by the return code.
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}
