// Body of the cursor archMonthlyIncrement: the date monthIncr custom months
// away from a calendar date, on day monthDay of the target month (its last day
// when the month is shorter; monthIncr 0 stays in the month holding the date).
//
// Inputs: year, month (1 to 12), day, monthIncr, monthDay, calendarId. One row:
// year, month and day of the date found, or -1, -1, -1 when the calendar has
// no month holding the date or no month numbered as the target.
#include <chrono>
#include <string>

#include "catalog/bodies/retention/CustomCalendarMonths.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace std::chrono;

enum Input { kMonthIncr = 3, kMonthDay, kCalendarId };

int archMonthlyIncrementBody(ProcCall& call) {
    sys_days date;
    if (const int rc = inputDate(call, date); rc != DB_OK) return rc;
    const long long calendarId = call.intInput(kCalendarId);
    const long long monthIncr = call.intInput(kMonthIncr);
    CustomMonth target;
    int rc = findMonthHolding(call, calendarId, date, target);
    if (rc == DB_OK && monthIncr != 0) {
        long long year = target.year, month = target.month;
        moveMonths(year, month, monthIncr);
        rc = findMonth(call, calendarId, year, month, target);
    }
    return answerMonthDay(call, rc, target, call.intInput(kMonthDay));
}

const ProcRegistrar registrar("archMonthlyIncrement", &archMonthlyIncrementBody, customMonthStatements());

}  // namespace
}  // namespace archmgr::catalog
