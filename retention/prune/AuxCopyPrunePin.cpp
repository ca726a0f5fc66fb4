// Pinning and unaging jobs on copies. Each method writes its list as a small
// document of attribute-only elements, runs one procedure on it in a
// transaction of its own and maps the procedure's status to its result; the
// procedures hold the rules.
#include <string>
#include <vector>

#include "Db/Proc/archPinJobsOnCopy.h"
#include "Db/Proc/archUnageJobs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/msg/RuderAdurareMsgs.h"
#include "retention/prune/AuxCopyPruneManager.h"

using amhx::kStatusFailed;

using zk::db::DB_OK;
using zk::log::format;

namespace {

constexpr int kUnequalLists = -1;
constexpr int kUnageRefused = -5;  // the procedure's status that callers see as 362
constexpr int kUnageRefusedResult = 362;
constexpr int kUnageJobsMode = 1;
constexpr int kUnageMediaMode = 2;

constexpr const char* kPinTag = "AuxCopyPruneManager::pinOrUnpinJobsOnCopy";

struct PinRefusal {
    int status;
    const char* line;
};
// Used for logging only: pinOrUnpinJobsOnCopy returns the status whether or not it is listed here,
// so adding or removing an entry changes no result.
constexpr PinRefusal kPinRefusals[] = {
    {9, "Error in ArMgrHX::pinOrUnpinJobsOnCopy: Job is not available on the Copy"},
    {195, "Error in ArMgrHX::pinOrUnpinJobsOnCopy: This option is not applicable to Index Backups"},
    {203, "Error in ArMgrHX::pinOrUnpinJobsOnCopy: Job is not available on the Copy and this option is not "
          "applicable to Index Backups"},
};

// Pairs the lists by position and walks them by the length of jobIds, so quadrelIds must be at
// least as long; the caller checks this first. Jobs 7 and 8 with quadrel ids 2 and 3 on copy 5
// become two JobInfo elements, 7/2/5 and 8/3/5. Empty lists give the root element with nothing in
// it.
std::string pinDocument(const std::vector<int>& jobIds, const std::vector<int>& quadrelIds, int copyId) {
    std::string document = "<NimbraOperations_PinJobs>";
    for (size_t i = 0; i < jobIds.size(); ++i)
        document += format("<JobInfo jobId=\"%d\" quadrelId=\"%d\" archGrpCopyId=\"%d\" />", jobIds[i],
                           quadrelIds[i], copyId);
    return document + "</NimbraOperations_PinJobs>";
}

constexpr const char* kUnageRoot = "<NimbraOperations_UnageJobs>";
constexpr const char* kUnageEnd = "</NimbraOperations_UnageJobs>";

// Each job brings its own copy id, so one call can span several copies, unlike pinning, which
// writes one copy id into every element.
std::string unageJobsDocument(const std::vector<RuderAdurare::UnageJobInfo>& jobs) {
    using Info = RuderAdurare::UnageJobInfo;
    std::string document = kUnageRoot;
    for (const Info& job : jobs)
        // Whole numbers: an id too wide for its column names no job, never the
        // job of the id's low half.
        document += format("<JobInfo jobId=\"%lld\" quadrelId=\"%lld\" archCopyId=\"%lld\" />",
                           job.getLongLong(Info::kJobId), job.getLongLong(Info::kQuadrelId),
                           job.getLongLong(Info::kCopyId));
    return document + kUnageEnd;
}

std::string unageMediaDocument(const std::vector<unsigned int>& mediaIds) {
    std::string document = kUnageRoot;
    for (const unsigned int mediaId : mediaIds) document += format("<MediaInfo mediaId=\"%u\" />", mediaId);
    return document + kUnageEnd;
}

// One unage call: the document of a job list (mode 1) or media list (mode 2).
struct UnageCall {
    const char* method;  // named in the log lines
    int mode;
    std::string document;
};

// Shared body of both unage methods. Returns 0 after a commit, 362 when the procedure refuses with
// -5, and kStatusFailed for every other failure.
int runUnage(EvEvent& log, const UnageCall& call, long long requestArg, std::string& failedJobs) {
    const std::string tag = format("AuxCopyPruneManager::%s", call.method);
    DBtran tran;
    ArchUnageJobs proc(&tran);
    // Cleared before the first exit, so that after a failure the caller does not see a list left
    // from an earlier call.
    failedJobs = "";
    if (const int rc = tran.startTran()) {
        log.Debug(tag.c_str(), "Error starting transaction in ArMgrHX::%s(): %s", call.method, tran.getErrorStr(rc));
        return kStatusFailed;
    }
    proc.setValues(call.mode, requestArg, call.document.c_str(), 0);
    if (const int rc = getOneRow(&proc, false, -1, 0); rc != DB_OK) {
        log.Debug(tag.c_str(), "Error in ArMgrHX::%s: %s", call.method, proc.getErrorStr(rc));
        tran.rollbackTran();
        return kStatusFailed;
    }
    const ArchUnageJobs_t& row = *proc.getDataPtr();
    // The call itself succeeded here, but the procedure reports its own outcome in r_retVal, and a
    // nonzero one is rolled back. A status of -5 comes back as 362, while -3 would come back as
    // kStatusFailed.
    if (row.r_retVal != 0) {
        log.Debug(tag.c_str(), "Error in ArMgrHX::%s: %s, ErrorCode [%d] ErrorString [%s]", call.method,
                  proc.getErrorStr(row.r_retVal), row.r_retVal, row.r_errorString);
        tran.rollbackTran();
        return row.r_retVal == kUnageRefused ? kUnageRefusedResult : kStatusFailed;
    }
    // The list is handed over only after the commit, so a failed commit leaves failedJobs empty. A
    // result of 0 can come with a non-empty list, so callers need to look at both.
    if (tran.commitTran() != DB_OK) return kStatusFailed;
    // A null pointer must not be assigned to a std::string; without a list failedJobs stays empty.
    if (row.r_unAgeFailedJobList) failedJobs = row.r_unAgeFailedJobList;
    return 0;
}

}  // namespace

// Returns -1 for lists of unequal length, kStatusFailed when the transaction or the call fails,
// and otherwise the procedure's status unchanged. The three pin arguments go to the procedure as
// they come.
int AuxCopyPruneManager::pinOrUnpinJobsOnCopy(std::vector<int>& jobIds, std::vector<int>& quadrelIds,
                                              int archGrpCopyId, int pinArg1, long long pinArg2, int pinArg3) {
    DBtran tran;
    ArchPinJobsOnCopy proc(&tran);
    if (jobIds.size() != quadrelIds.size()) {
        m_log.Debug(kPinTag, "pinOrUnpinJobsOnCopy: The size of jobIds and quadrelIds do not match");
        return kUnequalLists;
    }
    const std::string document = pinDocument(jobIds, quadrelIds, archGrpCopyId);
    if (const int rc = tran.startTran()) {
        m_log.Debug(kPinTag, "Error starting transaction in ArMgrHX::pinOrUnpinJobsOnCopy(): %s", tran.getErrorStr(rc));
        return kStatusFailed;
    }
    proc.setValues(pinArg1, pinArg2, pinArg3, document.c_str());
    if (const int rc = getOneRow(&proc, false, -1, 0); rc != DB_OK) {
        m_log.Debug(kPinTag, "Error in ArMgrHX::pinOrUnpinJobsOnCopy: %s", proc.getErrorStr(rc));
        tran.rollbackTran();
        return kStatusFailed;
    }
    const int status = proc.getDataPtr()->r_retVal;
    for (const PinRefusal& refusal : kPinRefusals)
        if (refusal.status == status) m_log.Debug(kPinTag, "%s", refusal.line);
    // Commits whatever the status is, 9, 195 and 203 included, whereas runUnage rolls back on a
    // nonzero status.
    if (tran.commitTran() != DB_OK) return kStatusFailed;
    return status;
}

int AuxCopyPruneManager::unageJobsOnCopy(std::vector<RuderAdurare::UnageJobInfo>& jobs, long long requestArg,
                                         std::string& failedJobs) {
    // The document is a temporary that lives until runUnage returns, which covers the procedure
    // call that is given its c_str pointer.
    return runUnage(m_log, {"unageJobsOnCopy", kUnageJobsMode, unageJobsDocument(jobs)}, requestArg, failedJobs);
}

int AuxCopyPruneManager::unageJobsOnMedia(std::vector<unsigned int>& mediaIds, long long requestArg,
                                          std::string& failedJobs) {
    return runUnage(m_log, {"unageJobsOnMedia", kUnageMediaMode, unageMediaDocument(mediaIds)}, requestArg,
                    failedJobs);
}
