// Pruning or disabling a backup on a copy together with the jobs that depend
// on it: the job's cycle is walked from its last job to its first in one
// transaction, so a failing job leaves every job of the walk as it was.
#include <functional>

#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/BackupTypes.h"
#include "frame/records/BackupCycle.h"
#include "frame/records/Status.h"
#include "platform/clients/AppTypes.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "retention/prune/BackupCycles.h"

using amhx::kStatusFailed;

using amhx::kIsolationNoTran;

namespace {

constexpr int kSingleJobCopyType = 2;  // a copy of this type takes the job alone, not its cycle
using archmgr::catalog::values::kFullBackup;
constexpr int kRefusedJobsRunning = 25;
constexpr int kEventLastCycleJobsRunning = 0x0D000062;

// What sets pruning and disabling apart.
struct WalkKind {
    const char* tag;
    const char* doneLine;
    const char* refusedLine;
    bool isolatedCopyRead;   // the copy is read with isolation type 4 and a failed read answers 2
    bool singleJobFailsAs2;  // a failing job on a copy of type 2 answers 2 rather than its own status
};

const WalkKind kPrune = {"ArMgrHX::pruneBackupByJobCopy", "Job [%lu] in Copy [%d] is deleted successfully!",
                         "There are running jobs for app [%lu]. Unable to prune the last full cycle of primary copy.",
                         false, true};
const WalkKind kDisable = {
    "ArMgrHX::markBackupBadByJobCopy", "Job [%lu] in Copy [%d] is disabled successfully!",
    "There are running jobs for app [%lu]. Unable to disable the last full cycle of primary copy.", true, false};

struct WalkRequest {
    GetFullCycleByJobRet_t* cycle;
    int jobId;
    int quadrelId;
    int copyId;
    int primaryCopy;
};

using CycleSource = std::function<int(GetFullCycleByJobArgs_t*, GetFullCycleByJobRet_t*)>;
using JobStep = std::function<int(int jobId, int quadrelId, DBtran*)>;

// The copy's type: 0 with type, or the status to return (logged).
int readCopyType(const WalkKind& kind, int copyId, EvEvent& log, int& type) {
    ArchGroupCopy copy(nullptr);
    if (kind.isolatedCopyRead) copy.setIsolationType(kIsolationNoTran);
    copy.setWhere("id = %d", copyId);
    const int rc = getOneRow(copy, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.Debug(kind.tag, "Failed to get copy [%d]: %s", copyId, copy.getErrorStr(rc));
        return kind.isolatedCopyRead ? kStatusFailed : rc;
    }
    type = copy.getDataPtr()->type;
    return 0;
}

// Whether the cycle may not be touched now: the subclient's last full cycle
// on its primary copy while jobs of the subclient run.
bool lastCycleBusy(const WalkRequest& r) {
    const GetFullCycleByJobRet_t& cycle = *r.cycle;
    const auto appId = amhx::column32(cycle.appId);  // too wide for its column: no subclient, no jobs
    return cycle.lastFullCycle && r.primaryCopy != 0 && cycle.appTypeId != kDisasterRecoveryAppType && appId &&
           ZKManageDBForJM::areJobsRunningForAppId(*appId, nullptr, nullptr);
}

int walkCycle(const WalkKind& kind, const WalkRequest& r, EvEvent& log, const CycleSource& source,
              const JobStep& step) {
    int copyType = 0;
    if (int rc = readCopyType(kind, r.copyId, log, copyType)) return rc;
    const bool singleJob = copyType == kSingleJobCopyType;
    if (singleJob) {
        BackupCycleJobListEl_t job;
        job.jobId = r.jobId;
        job.quadrelId = r.quadrelId;
        job.backupLevel = kFullBackup;
        r.cycle->jobs.push_back(job);
    } else {
        GetFullCycleByJobArgs_t args;
        args.jobId = r.jobId;
        args.quadrelId = r.quadrelId;
        args.copyId = r.copyId;
        if (int rc = source(&args, r.cycle)) {
            log.Debug(kind.tag, "Failed to get full cycle for job [%d] with error [%d]", r.jobId, rc);
            return rc;
        }
        if (lastCycleBusy(r)) {
            log.Debug(kind.tag, kind.refusedLine, static_cast<unsigned long>(r.cycle->appId));
            log.MajorEvent(kEventLastCycleJobsRunning, 0, 0);
            return kRefusedJobsRunning;
        }
    }

    DBtran tran;
    int rc = tran.startTran();
    if (rc != zk::db::DB_OK) {
        log.Debug("", "Failed to start transaction: %s", tran.getErrorStr(rc));
        return kStatusFailed;
    }
    for (auto job = r.cycle->jobs.rbegin(); job != r.cycle->jobs.rend(); ++job) {
        // A job or deployment too wide for its column names no job: the walk
        // ends as on a failed job, never touching the job of its low half.
        const auto ids = amhx::columns32(job->jobId, job->quadrelId);
        if ((rc = ids ? step((*ids)[0], (*ids)[1], &tran) : kStatusFailed) != 0) {
            tran.rollbackTran();
            return singleJob && kind.singleJobFailsAs2 ? kStatusFailed : rc;
        }
        log.Debug(kind.tag, kind.doneLine, static_cast<unsigned long>(job->jobId), r.copyId);
    }
    if ((rc = tran.commitTran()) != zk::db::DB_OK) {
        log.Debug(kind.tag, "Failed to commit transaction: [%d, %s]", rc, tran.getErrorStr(rc));
        return rc;
    }
    return 0;
}

}  // namespace

int AuxCopyPruneManager::getDependentBackups(GetFullCycleByJobArgs_t* args, GetFullCycleByJobRet_t* cycle) {
    return amhx::retention::getDependentBackups(m_log, *args, cycle);
}

int AuxCopyPruneManager::pruneBackupByJobCopy(GetFullCycleByJobRet_t* cycle, int jobId, int quadrelId, int copyId,
                                              int primaryCopy, int appType) {
    const auto source = [this](GetFullCycleByJobArgs_t* a, GetFullCycleByJobRet_t* c) {
        return getDependentBackups(a, c);
    };
    const auto prune = [&](int job, int quadrel, DBtran* tran) {
        return deleteJobCopy(job, quadrel, copyId, primaryCopy, appType, tran);
    };
    return walkCycle(kPrune, {cycle, jobId, quadrelId, copyId, primaryCopy}, m_log, source, prune);
}

int AuxCopyPruneManager::markBackupBadByJobCopy(GetFullCycleByJobRet_t* cycle, int jobId, int quadrelId, int copyId,
                                                int primaryCopy, int) {
    const auto source = [this](GetFullCycleByJobArgs_t* a, GetFullCycleByJobRet_t* c) {
        return getDependentBackups(a, c);
    };
    const auto disable = [&](int job, int quadrel, DBtran* tran) {
        return disallowJobForCopy(job, quadrel, copyId, tran, false, 1);
    };
    return walkCycle(kDisable, {cycle, jobId, quadrelId, copyId, primaryCopy}, m_log, source, disable);
}
