// The jobs of a job's backup cycle on a copy: its full cycle, or the jobs
// retained together with it with their retention end times. Read outside any
// transaction.
#include "retention/prune/BackupCycles.h"

#include "Db/Proc/GetDependentJobsToRetain.h"
#include "Db/Proc/archFullCycleByJob.h"
#include "catalog/access/CatalogReads.h"
#include "platform/log/EvDebug.h"
#include "retention/prune/BackupCycleRows.h"

namespace amhx::retention {
namespace {
constexpr int kJobNotFound = -1;

// An id as the job's own row holds it: a 32-bit column, sign-extended.
uint64_t widened(int id) { return static_cast<uint64_t>(static_cast<int64_t>(id)); }
}  // namespace

int getFullCycleByJob(EvDebug& log, int jobId, int quadrelId, int copyId, GetFullCycleByJobRet_t* cycle) {
    ArchFullCycleByJob proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(jobId, quadrelId, copyId);
    bool found = false;
    const int rc = appendCycleRows(proc, widened(jobId), widened(quadrelId), cycle, found);
    if (rc != zk::db::DB_NO_DATA) {
        log.Debug("", "ArMgrHX::getFullCycleByJob(): Error retrieving full cycle with jobId [%d] quadrelId [%d] "
                        "copyId [%d]: %s", jobId, quadrelId, copyId, proc.getErrorStr(rc));
        return rc;
    }
    if (!found) {
        log.Debug("", "ArMgrHX::getFullCycleByJob(): jobId [%d] quadrelId [%d] copyId [%d] is not found. "
                        "Something is wrong.", jobId, quadrelId, copyId);
        return kJobNotFound;
    }
    return 0;
}

int getDependentCycleByJob(EvDebug& log, const GetFullCycleByJobArgs_t& args, GetFullCycleByJobRet_t* cycle) {
    const auto notFound = [&] {
        log.Debug("", "ArMgrHX::getDependentCycleByJob(): jobId [%lu] quadrelId [%lu] copyId [%lu] is not found. "
                        "Something is wrong.", static_cast<unsigned long>(args.jobId),
                    static_cast<unsigned long>(args.quadrelId), static_cast<unsigned long>(args.copyId));
        return kJobNotFound;
    };
    // An id wider than the catalogue's columns names no job, never the job of its low half.
    const auto ids = amhx::columns32(args.jobId, args.quadrelId, args.copyId);
    if (!ids) return notFound();
    GetDependentJobsToRetain proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2]);
    bool found = false;
    const int rc = appendCycleRows(proc, args.jobId, args.quadrelId, cycle, found);
    if (rc != zk::db::DB_NO_DATA) {
        log.Debug("", "ArMgrHX::getDependentCycleByJob(): Error retrieving dependant jobs for  jobId [%lu] "
                        "quadrelId [%lu] copyId [%lu]: %s", static_cast<unsigned long>(args.jobId),
                    static_cast<unsigned long>(args.quadrelId), static_cast<unsigned long>(args.copyId),
                    proc.getErrorStr(rc));
        return rc;
    }
    return found ? 0 : notFound();
}

}  // namespace amhx::retention
