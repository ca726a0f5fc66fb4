// Body of the cursor archMonthlyIncrement: the date monthIncr custom months
// away from a calendar date, on day monthDay of the target month (its last day
// when the month is shorter; monthIncr 0 stays in the month holding the date).
//
// Inputs: year, month (1 to 12), day, monthIncr, monthDay, calendarId. One row:
// year, month and day of the date found, or -1, -1, -1 when the calendar has
// no month holding the date or no month numbered as the target.
#include <chrono>
#include <string>

#include "catalog/bodies/CustomCalendarMonths.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace std::chrono;

enum Input { kYear, kMonth, kDay, kMonthIncr, kMonthDay, kCalendarId };

int answer(ProcCall& call, long long year, long long month, long long day) {
    call.yield({DBValue(year), DBValue(month), DBValue(day)});
    return DB_OK;
}

int archMonthlyIncrementBody(ProcCall& call) {
    const year_month_day date{year{static_cast<int>(call.intInput(kYear))},
                              month{static_cast<unsigned>(call.intInput(kMonth))},
                              day{static_cast<unsigned>(call.intInput(kDay))}};
    if (!date.ok()) {
        call.setError("archMonthlyIncrement: no such date [" + call.textInput(kYear) + "-" +
                      call.textInput(kMonth) + "-" + call.textInput(kDay) + "]");
        return DB_BAD_CALL;
    }
    const long long calendarId = call.intInput(kCalendarId);
    const long long monthIncr = call.intInput(kMonthIncr);
    CustomMonth target;
    int rc = findMonthHolding(call, calendarId, sys_days{date}, target);
    if (rc == DB_OK && monthIncr != 0) {
        long long year = target.year, month = target.month;
        moveMonths(year, month, monthIncr);
        rc = findMonth(call, calendarId, year, month, target);
    }
    if (rc == DB_NO_DATA) return answer(call, -1, -1, -1);
    if (rc != DB_OK) return rc;
    const year_month_day found{dayOfMonth(target, call.intInput(kMonthDay))};
    return answer(call, static_cast<int>(found.year()), static_cast<unsigned>(found.month()),
                  static_cast<unsigned>(found.day()));
}

const ProcRegistrar registrar("archMonthlyIncrement", &archMonthlyIncrementBody, customMonthStatements());

}  // namespace
}  // namespace archmgr::catalog
