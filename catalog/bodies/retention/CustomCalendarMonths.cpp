/*
 * Finds months of a custom calendar in APP_CustomCalendarMonths, by the date they hold or by year
 * and month number, and turns a day number within one into a real date. Both lookups go through
 * one row reader, and DB_NO_DATA passes up unchanged so that a caller can tell a calendar gap from
 * an error. A cursor body typically reads its date, finds the month holding it, may look up
 * another month, and hands the last result code to the answering function.
 */
#include "catalog/bodies/retention/CustomCalendarMonths.h"

#include <cstdio>

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace std::chrono;

// Months do not overlap; the latest start wins should a calendar be defined so.
constexpr const char* kHoldingSql =
    "SELECT year, month, daysCount, startDate, endDate FROM APP_CustomCalendarMonths"
    " WHERE calendarId = ? AND startDate <= ? AND endDate >= ? ORDER BY startDate DESC LIMIT 1";
constexpr const char* kNumberedSql =
    "SELECT year, month, daysCount, startDate, endDate FROM APP_CustomCalendarMonths"
    " WHERE calendarId = ? AND year = ? AND month = ?";

// Zero padding gives the text a fixed width, so that for four-digit years comparing texts as the
// holding query does orders them as dates.
std::string dateText(sys_days day) {
    year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

bool parseDate(const std::string& text, sys_days& day) {
    int y = 0;
    unsigned m = 0, d = 0;
    char rest = 0;
    // The trailing %c catches leftover text: 2024-01-31x converts four items and is refused.
    if (std::sscanf(text.c_str(), "%d-%u-%u%c", &y, &m, &d, &rest) != 3) return false;
    year_month_day ymd{year{y}, month{m}, std::chrono::day{d}};
    if (!ymd.ok()) return false;
    day = sys_days{ymd};
    return true;
}

// Both queries must select the same five columns in the same order, since the row is read by
// position. When no row is found, month stays as it was.
int readMonth(ProcCall& call, const char* sql, const DBRowValues& params, CustomMonth& month) {
    DBRowValues row;
    int rc = call.queryOne(sql, params, row);
    if (rc != DB_OK) return rc;
    if (!parseDate(asText(row[3]), month.startDate) || !parseDate(asText(row[4]), month.endDate)) {
        call.setError(call.object() + ": custom calendar month [" + asText(row[0]) + "/" + asText(row[1]) +
                      "] has dates that are no dates [" + asText(row[3]) + "] [" + asText(row[4]) + "]");
        return DB_BAD_CALL;
    }
    month.year = asInt64(row[0]);
    month.month = asInt64(row[1]);
    month.daysCount = asInt64(row[2]);
    return DB_OK;
}

}  // namespace

// Registrars in other files call this during static initialization; the function-local static is
// built on first use, whatever the order.
const std::vector<std::string>& customMonthStatements() {
    static const std::vector<std::string> statements = {kHoldingSql, kNumberedSql};
    return statements;
}

int findMonthHolding(ProcCall& call, long long calendarId, sys_days date, CustomMonth& month) {
    const std::string text = dateText(date);
    return readMonth(call, kHoldingSql, {DBValue(calendarId), DBValue(text), DBValue(text)}, month);
}

int findMonth(ProcCall& call, long long calendarId, long long year, long long month, CustomMonth& found) {
    return readMonth(call, kNumberedSql, {DBValue(calendarId), DBValue(year), DBValue(month)}, found);
}

sys_days dayOfMonth(const CustomMonth& month, long long monthDay) {
    // In a 28-day month starting 2024-01-29, day 10 gives 2024-02-07 and day 31 gives the end
    // date.
    return monthDay > month.daysCount ? month.endDate : month.startDate + days{monthDay - 1};
}

int inputDate(ProcCall& call, sys_days& date) {
    const year_month_day ymd{year{static_cast<int>(call.intInput(0))}, month{static_cast<unsigned>(call.intInput(1))},
                             day{static_cast<unsigned>(call.intInput(2))}};
    if (!ymd.ok()) {
        call.setError(call.object() + ": no such date [" + call.textInput(0) + "-" + call.textInput(1) + "-" +
                      call.textInput(2) + "]");
        return DB_BAD_CALL;
    }
    date = sys_days{ymd};
    return DB_OK;
}

int answerMonthDay(ProcCall& call, int rc, const CustomMonth& month, long long monthDay) {
    // A missing month is an answer, not a failure; month is read only when rc is DB_OK.
    if (rc == DB_NO_DATA) {
        call.yield({DBValue(-1LL), DBValue(-1LL), DBValue(-1LL)});
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    const year_month_day found{dayOfMonth(month, monthDay)};
    call.yield({DBValue(static_cast<long long>(static_cast<int>(found.year()))),
                DBValue(static_cast<long long>(static_cast<unsigned>(found.month()))),
                DBValue(static_cast<long long>(static_cast<unsigned>(found.day())))});
    return DB_OK;
}

// The month index month + months - 1 split with truncating division, the
// remainder taking the index's sign: a negative remainder borrows a year.
void moveMonths(long long& year, long long& month, long long months) {
    long long index = month + months - 1;
    // Month 11 plus 3 has index 13: next year, month 2. Month 2 minus 3 has index -2: previous
    // year, month 11. An exact -12 belongs here, or month would become 13.
    if (index % 12 >= 0) {
        year += index / 12;
        month = index % 12 + 1;
    } else {
        year += index / 12 - 1;
        month = index % 12 + 13;
    }
}

}  // namespace archmgr::catalog
