#pragma once
// The jobs of a job's backup cycle on a copy, read outside any transaction:
// each appends to cycle the jobs in the procedure's order (earliest first)
// and takes the subclient, its type and the last-full-cycle flag from the
// asked job's row only (fields left as they were without one): 0; -1 when
// the job is not among the rows; the failed fetch's code (what was appended
// stays). Failures are logged to log.
#include "frame/records/BackupCycle.h"

class EvDebug;

namespace amhx::retention {

// The jobs of the full backup cycle that holds the job on the copy.
int getFullCycleByJob(EvDebug& log, int jobId, int quadrelId, int copyId, GetFullCycleByJobRet_t* cycle);

// The jobs retained together with the job of args on its copy, each with its
// retention end time (cycleType is not read). Ids wider than 32 bits name no job.
int getDependentCycleByJob(EvDebug& log, const GetFullCycleByJobArgs_t& args, GetFullCycleByJobRet_t* cycle);

// The jobs that go with the job of args on its copy, the list pruning and bad
// marks of auxiliary copies walk: its full cycle (the retained jobs for
// cycleType 10) narrowed by the job's application type and backup level to
// the job alone, the job and the jobs after it or that depend on it, or the
// whole cycle. Also -1 when the count of the job's archive files failed (the
// whole cycle in the list).
int getDependentBackups(EvDebug& log, const GetFullCycleByJobArgs_t& args, GetFullCycleByJobRet_t* cycle);

}  // namespace amhx::retention
