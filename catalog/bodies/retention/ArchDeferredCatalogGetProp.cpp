// Body of the procedure archDeferredCatalogGetProp: the deferred-catalog
// property of a storage policy with the type and begin of its calendar (a
// property without a calendar row reads the standard calendar: type 0,
// 1970-01-01); for policy 0, every property whose current period has ended
// by the given time or that has no periods yet, for the hourly roll-forward.
//
// Inputs: storage policy id, time. Output columns: the property's columns,
// then calendarType, beginYear, beginMonth, beginDate.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

#define PROPERTY_COLUMNS                                                                                       \
    "SELECT P.archGroupId, P.enabled, P.type, P.flags, P.startTime, P.sourceCopyId, P.deferredDays,"           \
    " P.numPeriod, P.dayNumber, P.currPeriodBegin, P.currPeriodEnd, P.prevPeriodBegin, P.nextPeriodEnd,"        \
    " P.numOfReaders, P.calendarId, COALESCE(C.calType, 0), COALESCE(C.beginYear, 1970),"                      \
    " COALESCE(C.beginMonth, 1), COALESCE(C.beginDate, 1)"                                                      \
    " FROM ArchDeferredCatalogProp P LEFT JOIN APP_CustomCalendar C ON C.id = P.calendarId"

// ?1 storage policy id.
constexpr const char* kPolicySql = PROPERTY_COLUMNS " WHERE P.archGroupId = ?1";
// ?1 time.
constexpr const char* kDueSql = PROPERTY_COLUMNS
    " WHERE P.currPeriodBegin <= 0 OR P.currPeriodEnd <= 0 OR P.currPeriodEnd <= ?1 ORDER BY P.archGroupId";

#undef PROPERTY_COLUMNS

int archDeferredCatalogGetPropBody(ProcCall& call) {
    if (call.intInput(0) > 0) return call.yieldQuery(kPolicySql, {call.input(0)});
    return call.yieldQuery(kDueSql, {call.input(1)});
}

const ProcRegistrar registrar("archDeferredCatalogGetProp", &archDeferredCatalogGetPropBody, {kPolicySql, kDueSql});

}  // namespace
}  // namespace archmgr::catalog
