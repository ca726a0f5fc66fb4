// Body of the procedure ArchGetCustomCalPeriodStart: the start of the period of
// a custom calendar that holds a time.
//
// Inputs: time (seconds), numPeriod (custom months per period), dayNumber,
// calendarId. Periods run from custom month index year x 12 + month - 1 on
// whole multiples of numPeriod (so 3, 6 and 12 months start on the custom
// quarters, half-years and years) and begin on day dayNumber of their first
// month, or on its last day when the month is shorter, at local midnight, as
// the custom-month steps of archMonthlyIncrement place them. One row,
// r_startDate: the start of the period holding the time's local date, or 0
// when the calendar has no month for that date or for the period's first month.
#include <chrono>
#include <string>

#include "catalog/bodies/retention/CustomCalendarMonths.h"
#include "catalog/bodies/retention/LocalTime.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace std::chrono;

enum Input { kTime, kNumPeriod, kDayNumber, kCalendarId };

constexpr long long kNoStart = 0;

long long floorDiv(long long a, long long b) { return a / b - (a % b < 0 ? 1 : 0); }

int fail(ProcCall& call, const std::string& why) {
    call.setError("ArchGetCustomCalPeriodStart: " + why);
    return DB_BAD_CALL;
}

// The first day of the period that starts numPeriod-aligned at or before `holding`
// (or one period earlier when that day lies after `date`): 0, 100 or an error.
int periodStartDay(ProcCall& call, const CustomMonth& holding, sys_days date, long long numPeriod, sys_days& start) {
    const long long calendarId = call.intInput(kCalendarId);
    const long long dayNumber = call.intInput(kDayNumber);
    const long long index = holding.year * 12 + holding.month - 1;
    long long first = floorDiv(index, numPeriod) * numPeriod;
    for (int attempt = 0; attempt < 2; ++attempt, first -= numPeriod) {
        CustomMonth month;
        int rc = findMonth(call, calendarId, floorDiv(first, 12), first - floorDiv(first, 12) * 12 + 1, month);
        if (rc != DB_OK) return rc;
        start = dayOfMonth(month, dayNumber);
        if (start <= date) return DB_OK;
    }
    return DB_NO_DATA;
}

int archGetCustomCalPeriodStartBody(ProcCall& call) {
    const long long numPeriod = call.intInput(kNumPeriod);
    if (numPeriod < 1) return fail(call, "numPeriod [" + std::to_string(numPeriod) + "] is not a positive number");
    auto local = toLocal(call.intInput(kTime));
    if (!local) return fail(call, "time [" + call.textInput(kTime) + "] has no local date");
    const sys_days date{year{local->tm_year + 1900} / (local->tm_mon + 1) / local->tm_mday};
    CustomMonth holding;
    sys_days start;
    int rc = findMonthHolding(call, call.intInput(kCalendarId), date, holding);
    if (rc == DB_OK) rc = periodStartDay(call, holding, date, numPeriod, start);
    if (rc == DB_NO_DATA) {
        call.yield({DBValue(kNoStart)});
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    const year_month_day ymd{start};
    std::tm wall{};
    wall.tm_year = static_cast<int>(ymd.year()) - 1900;
    wall.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    wall.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    auto startTime = startOfLocalDay(wall);
    if (!startTime) return fail(call, "period start [" + std::to_string(static_cast<int>(ymd.year())) + "] is out of range");
    call.yield({DBValue(*startTime)});
    return DB_OK;
}

const ProcRegistrar registrar("ArchGetCustomCalPeriodStart", &archGetCustomCalPeriodStartBody,
                              customMonthStatements());

}  // namespace
}  // namespace archmgr::catalog
