// Body of the procedure archDisallowCopyByCopyID: takes to-be-copied backups
// of a copy out of play, so that auxiliary copy no longer waits for them.
//
// Inputs: copyId, startTime, endTime (seconds since 1970), userId, mode.
// Output: nRows, the job data rows disabled.
//
// A backup belongs to the range by its start time (JMBkpStats.servStartDate),
// as a copy's window selects the jobs it takes. Mode 1 (a copy becoming the
// primary copy, called with the whole range) disables the waiting backups
// inside the range; mode 0 (a copy whose window changed, called with the new
// window) disables those that now fall outside it, an end of 0 or less
// meaning no end. Only rows still waiting (status 101, 102 or 103) and not yet
// disabled change: bit 1 of their disabled word is set. Any other mode changes
// nothing. The user is not recorded: the rows keep no author.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr long long kInsideRange = 1;
constexpr long long kOutsideWindow = 0;

#define ARCH_DISALLOW_WAITING_ROWS                                                                       \
    "UPDATE JMJobDataStats SET disabled = disabled | 1"                                                  \
    " WHERE archGrpCopyId = ? AND status IN (101, 102, 103) AND (disabled & 1) = 0 AND EXISTS (SELECT 1" \
    " FROM JMBkpStats B WHERE B.jobId = JMJobDataStats.jobId AND B.quadrelId = JMJobDataStats.quadrelId AND "

constexpr const char* kInsideSql = ARCH_DISALLOW_WAITING_ROWS "B.servStartDate >= ? AND B.servStartDate <= ?)";
constexpr const char* kOutsideSql =
    ARCH_DISALLOW_WAITING_ROWS "(B.servStartDate < ? OR (? > 0 AND B.servStartDate > ?)))";
#undef ARCH_DISALLOW_WAITING_ROWS

int archDisallowCopyByCopyIDBody(ProcCall& call) {
    const DBValue& copyId = call.input(0);
    const DBValue& start = call.input(1);
    const DBValue& end = call.input(2);
    long long disabled = 0;
    const long long mode = call.intInput(4);
    if (mode == kInsideRange || mode == kOutsideWindow) {
        const int rc = mode == kInsideRange ? call.exec(kInsideSql, {copyId, start, end})
                                            : call.exec(kOutsideSql, {copyId, start, end, end});
        if (rc != DB_OK) return rc;
        disabled = call.changes();
    }
    call.yield({disabled});
    return DB_OK;
}

const ProcRegistrar registrar("archDisallowCopyByCopyID", &archDisallowCopyByCopyIDBody, {kInsideSql, kOutsideSql});

}  // namespace
}  // namespace archmgr::catalog
