// The jobs of a job's backup cycle on a copy, as in-process entry points on
// the service object.
#include "frame/ArchiveManagerHX.h"
#include "retention/prune/BackupCycles.h"

int ArchiveManagerHX::getFullCycleByJob(int jobId, int quadrelId, int copyId, GetFullCycleByJobRet_t* cycle) {
    return amhx::retention::getFullCycleByJob(log(), jobId, quadrelId, copyId, cycle);
}

int ArchiveManagerHX::getDependentCycleByJob(GetFullCycleByJobArgs_t* args, GetFullCycleByJobRet_t* cycle) {
    return amhx::retention::getDependentCycleByJob(log(), *args, cycle);
}

int ArchiveManagerHX::getDependentBackups(GetFullCycleByJobArgs_t* args, GetFullCycleByJobRet_t* cycle) {
    return amhx::retention::getDependentBackups(log(), *args, cycle);
}
