// Body of the procedure archGroupGetMiningProp: mining properties with their
// calendar (type 0, year 1970, month 1, day 1 when the property names no
// calendar row). With a storage policy above 0, that policy's property; with
// 0, every property of a time-based mining type (weekly, daily, monthly, n-th
// weekday) that has no period yet or whose current period has ended by the
// given time: the ones the hourly pass rolls forward.
//
// Inputs: storage policy, time. Output: the property (its periods before its
// calendar id), its calendar.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

const std::string kColumns =
    "SELECT P.archGroupId, P.enabled, P.type, P.flags, P.startTime, P.deferredDays, P.numPeriod, P.dayNumber,"
    " P.currPeriodBegin, P.currPeriodEnd, P.prevPeriodBegin, P.nextPeriodEnd, P.calendarId,"
    " COALESCE(C.calType, 0), COALESCE(C.beginYear, 1970), COALESCE(C.beginMonth, 1), COALESCE(C.beginDate, 1)"
    " FROM archGroupMiningProp P LEFT JOIN APP_CustomCalendar C ON C.id = P.calendarId";

const std::string kPolicySql = kColumns + " WHERE P.archGroupId = ?";
const std::string kDueSql =
    kColumns +
    " WHERE P.type IN (2, 3, 4, 6) AND (P.currPeriodBegin < 1 OR P.currPeriodEnd < 1 OR P.currPeriodEnd <= ?)"
    " ORDER BY P.archGroupId";

int archGroupGetMiningPropBody(ProcCall& call) {
    if (call.intInput(0) > 0) return call.yieldQuery(kPolicySql, {call.input(0)});
    return call.yieldQuery(kDueSql, {call.input(1)});
}

const ProcRegistrar registrar("archGroupGetMiningProp", &archGroupGetMiningPropBody, {kPolicySql, kDueSql});

}  // namespace
}  // namespace archmgr::catalog
