// Body of the cursor archMonthlyStart: where the custom-calendar period that
// holds a date begins. The calendar month holding the date is moved to the
// first month of its period (month 1 of its year for steps that are whole
// years, the first month of its half-year or quarter for whole half-years or
// quarters; any other step keeps the month), and the period starts on day
// monthDay of that month, or on its last day when the month is shorter.
//
// Inputs: year, month (1 to 12), day, monthIncr, monthDay, calendarId. One row:
// year, month and day of the start, or -1, -1, -1 when the calendar has no
// month holding the date or no such first month.
#include <chrono>

#include "catalog/bodies/retention/CustomCalendarMonths.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace std::chrono;

enum Input { kMonthIncr = 3, kMonthDay, kCalendarId };

// The first month of the period of `step` months that holds month (1 to 12).
long long periodFirstMonth(long long month, long long step) {
    if (step / 12 != 0 && step % 12 == 0) return 1;
    if (step / 6 != 0 && step % 6 == 0) return 1 + ((month - 1) / 6) * 6;
    if (step / 3 != 0 && step % 3 == 0) return 1 + ((month - 1) / 3) * 3;
    return month;
}

int archMonthlyStartBody(ProcCall& call) {
    sys_days date;
    if (const int rc = inputDate(call, date); rc != DB_OK) return rc;
    const long long calendarId = call.intInput(kCalendarId);
    const long long step = call.intInput(kMonthIncr);
    CustomMonth found;
    int rc = findMonthHolding(call, calendarId, date, found);
    if (rc == DB_OK && step != 0) rc = findMonth(call, calendarId, found.year, periodFirstMonth(found.month, step), found);
    return answerMonthDay(call, rc, found, call.intInput(kMonthDay));
}

const ProcRegistrar registrar("archMonthlyStart", &archMonthlyStartBody, customMonthStatements());

}  // namespace
}  // namespace archmgr::catalog
