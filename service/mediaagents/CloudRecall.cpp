// Before a restore reads a volume that lies on an archive storage class of
// cloud storage, the data must be recalled: when the catalogue asks for it,
// start the recall workflow and record its job on the restore job. One restore
// job runs this at a time across processes (a named lock per job).
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Db/Proc/ArchCheckCloudRecallRequired.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/jobs/EvTask.h"
#include "platform/jobs/JMAppMgr.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/log/DebugLevels.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/lookups/FXNamedMutex.h"
#include "service/mediaagents/RecallTaskRequest.h"

using amhx::mediaagents::kRecallWorkflowName;

namespace {
constexpr const char* kTag = "ArMgrHX::processRecallForCloudData";
// Upper bound on the wait for another process that is handling the same restore job; when it
// passes, this call gives up without starting a recall.
constexpr int kLockWaitSeconds = 300;
constexpr int kJobOptionKind = 101;
constexpr const char* kJobOptionName = "Cloud Recall Workflow JobId";
constexpr int kTaskRequestCaller = 0xce5b41d;

// A global parameter of the workflow, or its default when it cannot be read.
int recallParam(ArchiveManagerHX& hx, const char* name, int fallback, const char* logFormat) {
    int value = fallback;
    // A failed read returns the default without a log line, so a logged value was read from the
    // settings. With AutoCloudRecallExpireDays unreadable, the recall period is 7 days and nothing
    // is logged.
    if (ZKGlobalParam::get(name, value) != 0) return fallback;
    hx.log().DebugLvl(kTag, kDebugArguments, logFormat, value);
    return value;
}

// Releases the held lock on every way out.
struct HeldLock {
    // A reference, not an owner: the mutex has to outlive this guard.
    FXNamedMutex& mutex;
    ~HeldLock() { mutex.Unlock(); }
};
}  // namespace

// The caller gets no result: each early way out leaves only a log line, so the restore job is not
// told here whether a recall was started. The order matters: the lock comes first, then the
// catalogue check, the workflow start and the job option, all under that one lock.
void ArchiveManagerHX::processRecallForCloudData(const unsigned long& jobId, const unsigned long& archFileId,
                                                 const unsigned long& appId, const unsigned long& copyId,
                                                 const unsigned long& quadrelId, const int& volumeId) {
    const long long job = static_cast<long long>(jobId);
    std::unique_ptr<FXNamedMutex> lock;
    try {
        // The decimal job id is the whole lock name, so processes handling job 1234 contend for
        // "1234" while other jobs go on in parallel. Opening it can throw; a standard exception
        // ends here as a logged return.
        lock = std::make_unique<FXNamedMutex>(std::to_string(jobId));
    } catch (const std::exception& e) {
        log().DebugJob(kTag, job, "Cannot open the cloud recall lock of job [%lu]: %s; no recall is started", jobId,
                       e.what());
        return;
    }
    if (!lock->TryLock(CTimeInterval::FromSeconds(kLockWaitSeconds))) {
        log().DebugJob(kTag, job,
                       "Timed out after [%d] seconds waiting for the cloud recall lock of job [%lu]; no recall is "
                       "started",
                       kLockWaitSeconds, jobId);
        return;
    }
    // Made only after TryLock has succeeded, so the timeout path does not unlock a mutex it does
    // not hold. Being declared after lock, it is destroyed before it, which puts the Unlock ahead
    // of the mutex's deletion.
    HeldLock held{*lock};
    ArchCheckCloudRecallRequired check(nullptr);
    // Ids too wide for their columns name no archive file: nothing to recall.
    const auto ids = amhx::columns32(jobId, archFileId, appId, copyId, quadrelId);
    // Starting from DB_NO_DATA sends ids that do not fit down the same logged return as a failed
    // call, without running the procedure.
    int rc = zk::db::DB_NO_DATA;
    if (ids) {
        const auto [job32, file32, app32, copy32, quadrel32] = *ids;
        check.setValues(job32, file32, app32, copy32, quadrel32, volumeId);
        rc = getOneRow(check, false, -1, 0);
    }
    if (rc != 0) {
        log().DebugJob(kTag, job, "Failed to run stored procedure - %s. Retcode [%d]", check.getTableName(), rc);
        return;
    }
    // Two results are kept apart: rc tells whether the procedure gave a row, o_errorCode what that
    // row says. The reference points into check, which must stay alive while answer is read.
    const ArchCheckCloudRecallRequired_t& answer = *check.getDataPtr();
    if (answer.o_errorCode != 0) {
        log().DebugLvl(kTag, kDebugDetail,
                       "Failed to process data recall from cloud storage. Inputs jobId[%lu] afId[%lu] appId[%lu] "
                       "copyId[%lu] qdId[%lu] volId[%d]. ErrCode [%d]. Error: [%s]",
                       jobId, archFileId, appId, copyId, quadrelId, volumeId, answer.o_errorCode,
                       answer.o_errorMessage);
        return;
    }
    amhx::mediaagents::RecallInputs inputs;
    inputs.jobId = jobId;
    inputs.recallPeriodDays = recallParam(*this, "AutoCloudRecallExpireDays", 7, "Setting cloud recall period to [%d]");
    inputs.recallModeAWS = recallParam(*this, "AutoCloudRecallModeAWS", 0, "Setting cloud recall mode for AWS to [%d]");
    inputs.recallModeAzure =
        recallParam(*this, "AutoCloudRecallModeAzure", 0, "Setting cloud recall mode for Azure to [%d]");
    inputs.indexOnly = answer.o_isIndexRecall != 0;
    auto request = amhx::mediaagents::buildRecallTaskRequest(amhx::mediaagents::recallWorkflowInputs(inputs));
    std::string serialized;
    request->serialize(serialized);
    // User 1 is used unless getFirstUserID writes another id; its result is not looked at.
    unsigned long userId = 1;
    JMAppMgr appManager;
    appManager.getFirstUserID(userId);
    EvTask task(0, 0, nullptr, false);
    std::vector<long long> jobIds;
    int out = 0;
    std::string errorText;
    const int taskRc =
        task.TaskRequest(serialized, jobIds, out, userId, errorText, kTaskRequestCaller, 0, 0, false, false);
    if (taskRc != 0) {
        log().Error(kTag, "Failed to start workflow - %s. ErrCode: %d. Error: %s", kRecallWorkflowName, taskRc,
                    errorText.c_str());
        return;
    }
    // A zero return code does not by itself give a job id, and without one there is nothing to
    // record on the restore job.
    if (jobIds.empty()) {
        log().Error(kTag, "Failed to get JobId for workflow - %s", kRecallWorkflowName);
        return;
    }
    const long long workflowJob = jobIds.front();
    DBtran tran(false);
    ZKManageDBForJM jobs(&tran);
    // The workflow has already been started, so a failed insert is logged and nothing is undone.
    if (!jobs.insertJobOptions(kLocalDeployment, jobId, kJobOptionKind, kJobOptionName, workflowJob, "", false))
        log().Error(kTag, "Failed to update recall Workflow job [%lld] details for job [%lu]", workflowJob, jobId);
    log().Error(kTag, "Started Workflow JobId [%lld] for data recall", workflowJob);
}
