// Body of the procedure ArchDecrementPeriod: one row, r_period, the given time
// moved back by numPeriod periods of its selection type (PeriodArithmetic.h
// states the calendar rules; ArchIncrementPeriod steps forward by the same rules).
#include <string>

#include "catalog/bodies/retention/PeriodArithmetic.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

int archDecrementPeriodBody(zk::db::ProcCall& call) {
    const long long from = call.intInput(0);
    const int selectionType = static_cast<int>(call.intInput(1));
    const int dayNumber = static_cast<int>(call.intInput(2));
    const int numPeriod = static_cast<int>(call.intInput(3));
    auto period = stepPeriod(from, selectionType, dayNumber, numPeriod, PeriodDirection::back);
    if (!period) {
        call.setError("ArchDecrementPeriod: no step of period [" + std::to_string(from) + "] for selection type [" +
                      std::to_string(selectionType) + "], dayNumber [" + std::to_string(dayNumber) +
                      "], numPeriod [" + std::to_string(numPeriod) + "]");
        return zk::db::DB_BAD_CALL;
    }
    call.yield({*period});
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("ArchDecrementPeriod", &archDecrementPeriodBody);

}  // namespace
}  // namespace archmgr::catalog
