// Body of the procedure JMGetFinishedJobList: the finished jobs whose keys the
// clean-up has not processed yet, that is whose history record lacks the
// processed bit (input; the clean-up passes 1 and sets that bit afterwards).
// Each row also carries the number of rows.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

// (flags & 1) = 0 keeps the walk to the partial index of unprocessed jobs.
constexpr const char* kUnprocessedJobsSql =
    "SELECT jobId, quadrelId, rstTaskId, flags, SIDBStoreId, state, createTime, COUNT(*) OVER ()"
    " FROM JMJobInfoHistory WHERE (flags & 1) = 0 AND (flags & ?) = 0 ORDER BY jobId, quadrelId";

int finishedJobsBody(zk::db::ProcCall& call) { return yieldQueryRows(call, kUnprocessedJobsSql, {call.input(0)}); }

const zk::db::ProcRegistrar registrar("JMGetFinishedJobList", &finishedJobsBody, {kUnprocessedJobsSql});

}  // namespace
}  // namespace archmgr::catalog
