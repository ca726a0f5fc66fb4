#pragma once
// The job status that the work-row bodies of chunk-handler jobs give their
// completion checks: work remains while some row still waits for a reader,
// is held by one or failed; the job is done once every row is through.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::workjobstatus {

constexpr long long kWorkRemains = 3;
constexpr long long kJobDone = 4;

// The row states of a work table that its status and totals count.
struct WorkRowStates {
    int waiting, assigned, done, failed, skipped;
    int agedReason;  // the SkippedReason of a row whose data aged
};

// The statements of one work table's status.
struct WorkStatusStatements {
    const char* reset;   // rows held by readers wait again: ?1 waiting, ?2 job, ?3 assigned
    const char* counts;  // rows left and rows skipped as aged: ?1 waiting, ?2 assigned, ?3 failed,
                         // ?4 skipped, ?5 aged reason, ?6 job
};

// Inputs of the call: job, keep partial chunks (1) or hand the rows held by
// readers back (0). Yields one row: 0, the job status, the rows skipped as aged.
int yieldJobStatus(zk::db::ProcCall& call, const WorkStatusStatements& statements, const WorkRowStates& states);

// Inputs of the call: job. totals sums ?1 done and ?2 skipped rows of ?3 job
// into the data to process (skipped rows left out) and the data done. Yields
// one row: total, processed, still to process.
int yieldJobTotals(zk::db::ProcCall& call, const char* totals, const WorkRowStates& states);

}  // namespace archmgr::catalog::workjobstatus
