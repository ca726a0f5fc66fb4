/*
 * Answers how far a job's work rows have come by running the caller's statements with the caller's
 * row states bound, so work tables with differing state numbers can share these bodies.
 */
#include "catalog/bodies/jobs/WorkJobStatus.h"

namespace archmgr::catalog::workjobstatus {

using namespace zk::db;

namespace {
enum Input { kJob, kKeepPartial };
enum Count { kRemaining, kAged };
DBValue value(int number) { return DBValue(static_cast<long long>(number)); }
}  // namespace

int yieldJobStatus(ProcCall& call, const WorkStatusStatements& statements, const WorkRowStates& states) {
    const DBValue& job = call.input(kJob);
    int rc = DB_OK;
    // The reset goes before the count, so the counts already see the rows handed back; if it
    // fails, the count is skipped and its error returned.
    if (call.intInput(kKeepPartial) == 0)
        rc = call.exec(statements.reset, {value(states.waiting), job, value(states.assigned)});
    DBRowValues counts;
    if (rc == DB_OK)
        rc = call.queryOne(statements.counts,
                           {value(states.waiting), value(states.assigned), value(states.failed),
                            value(states.skipped), value(states.agedReason), job},
                           counts);
    if (rc != DB_OK) return rc;
    // One remaining row is enough for status 3; a count of 0 gives 4.
    const long long status = asInt64(counts[kRemaining]) > 0 ? kWorkRemains : kJobDone;
    call.yield({0LL, status, counts[kAged]});
    return DB_OK;
}

int yieldJobTotals(ProcCall& call, const char* totals, const WorkRowStates& states) {
    DBRowValues sums;
    const int rc = call.queryOne(totals, {value(states.done), value(states.skipped), call.input(kJob)}, sums);
    if (rc != DB_OK) return rc;
    const long long total = asInt64(sums[0]), processed = asInt64(sums[1]);
    call.yield({total, processed, total - processed});
    return DB_OK;
}

}  // namespace archmgr::catalog::workjobstatus
