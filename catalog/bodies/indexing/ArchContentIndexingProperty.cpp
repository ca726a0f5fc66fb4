// Bodies of the content-indexing property procedures.
//
// archContentIndexingGetProp: the property of a storage policy with its
// calendar (type 0, year 1970, month 1, day 1 when it names no calendar row);
// with policy 0, every property of a time-based type (weekly, daily, monthly,
// n-th weekday) that has no period yet or whose current period has ended by
// the given time. A policy with rows for several operation types answers with
// the row of its lowest operation type (the period columns of its rows move
// together). Inputs: storage policy, time.
//
// archContentIndexingRemoveProp: removes every row of a storage policy and
// answers retVal 0. Input: storage policy.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

const std::string kColumns =
    "SELECT P.archGroupId, P.enabled, P.type, P.flags, P.cloudId, P.startTime, P.sourceCopyId, P.deferredDays,"
    " P.retentionDays, P.numPeriod, P.dayNumber, P.startPeriod, P.nextPeriod, P.prevPeriodBegin, P.nextPeriodEnd,"
    " P.calendarId, COALESCE(C.calType, 0), COALESCE(C.beginYear, 1970), COALESCE(C.beginMonth, 1),"
    " COALESCE(C.beginDate, 1), P.minDocSizeKB, P.maxDocSizeKB, P.filterSelected, P.includeDocTypes,"
    " P.excludeDocTypes, P.entityIds FROM archContentIndexingRules P LEFT JOIN APP_CustomCalendar C"
    " ON C.id = P.calendarId WHERE P.operationType = (SELECT MIN(Q.operationType) FROM archContentIndexingRules Q"
    " WHERE Q.archGroupId = P.archGroupId)";

const std::string kPolicySql = kColumns + " AND P.archGroupId = ?";
const std::string kDueSql =
    kColumns +
    " AND P.type IN (2, 3, 4, 6) AND (P.startPeriod < 1 OR P.nextPeriod < 1 OR P.nextPeriod <= ?)"
    " ORDER BY P.archGroupId";
constexpr const char* kRemoveSql = "DELETE FROM archContentIndexingRules WHERE archGroupId = ?";

int archContentIndexingGetPropBody(ProcCall& call) {
    if (call.intInput(0) > 0) return call.yieldQuery(kPolicySql, {call.input(0)});
    return call.yieldQuery(kDueSql, {call.input(1)});
}

int archContentIndexingRemovePropBody(ProcCall& call) {
    const int rc = call.exec(kRemoveSql, {call.input(0)});
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({DBValue(0LL)});
    return DB_OK;
}

const ProcRegistrar getProp("archContentIndexingGetProp", &archContentIndexingGetPropBody, {kPolicySql, kDueSql});
const ProcRegistrar removeProp("archContentIndexingRemoveProp", &archContentIndexingRemovePropBody, {kRemoveSql});

}  // namespace
}  // namespace archmgr::catalog
