// Body of the procedure ArchDecrementPeriod: one row, r_period, the given time
// moved back by numPeriod periods of its selection type (PeriodArithmetic.h
// states the calendar rules; ArchIncrementPeriod steps forward by the same rules).
#include <string>

#include "catalog/bodies/PeriodArithmetic.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

int archDecrementPeriodBody(zk::db::ProcCall& call) {
    const int selectionType = static_cast<int>(call.intInput(1));
    auto period = stepPeriod(call.intInput(0), selectionType, static_cast<int>(call.intInput(2)),
                             static_cast<int>(call.intInput(3)), PeriodDirection::back);
    if (!period) {
        call.setError("ArchDecrementPeriod: no calendar step for selection type [" +
                      std::to_string(selectionType) + "]");
        return zk::db::DB_BAD_CALL;
    }
    call.yield({*period});
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("ArchDecrementPeriod", &archDecrementPeriodBody);

}  // namespace
}  // namespace archmgr::catalog
