// The job parameters of a replication job: the order in which deployments'
// data is copied, the job options of its task and its destination copies.
#include "Db/Proc/archGetCopyProperties.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "chunkhandlers/replicate/ReplicateCopyProperties.h"
#include "platform/db/DBtable.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

// The chosen value is kept in m_quadrelDataOrder, and population hands that number to the insert
// procedure. The numbers are therefore shared with the database side and cannot be reordered here
// alone.
enum DeploymentOrder { kLocalFirst = 1, kForeignFirst = 2, kLocalOnly = 3 };

// Job options of the task.
constexpr int kStartNewMediaOption = 0x4acb0293;
constexpr int kMarkMediaFullOption = 0x79ac2169;
constexpr int kWaitForAllCopyResourcesOption = 0x7373e604;
constexpr int kPreferredSourceMediaAgentOption = 0x5d399495;
constexpr int kPickLatestFullJobsOption = 0x17933a21;

// Why archGetCopyProperties says the job cannot run, and the pending reasons.
enum CopyError { kNoActiveCopy = 1, kCopyGone = 2, kNoPolicyCopy = 4, kDefaultCopy = 7, kDefaultSnapCopy = 8 };
// Shared by kNoActiveCopy and kNoPolicyCopy, so five error codes lead to four pending reasons.
constexpr int kNoActiveCopyMessage = 0xd000045;
constexpr int kCopyGoneMessage = 0xd000047;
constexpr int kDefaultCopyMessage = 0xd0000c2;
constexpr int kDefaultSnapCopyMessage = 0xd000075;

}  // namespace

// Fails only when the base class or the copy properties fail. The deployment order and the job
// options have no failure result: what cannot be read falls back to a default or leaves its member
// as it was. The copies are read last, so the options are already in place when a copy error ends
// the call.
bool AMChunkReplicateHandler::getJobParameters(int jobId) {
    const std::string tag = logTag("getJobParameters");
    EvAdmTask task(jobId, 0, nullptr);
    if (!AMChunkHandler::getJobParameters(jobId)) return false;
    readDeploymentOrder(tag, jobId);
    readJobOptions(task, tag, jobId);
    return readCopyProperties(tag, jobId);
}

// The local-only setting wins: when it is not 0, the second setting is not even read. The starting
// values 0 and 1 are the defaults, so if getNumber writes to neither variable the result is
// kForeignFirst (2). With the second setting at 0 it becomes kLocalFirst (1).
void AMChunkReplicateHandler::readDeploymentOrder(const std::string& tag, int jobId) {
    ZKPlatformInfo platform;
    unsigned long localOnly = 0;
    platform.getNumber("Hubrix", "AUXCOPY_LOCAL_QUADREL_ONLY", &localOnly);
    if (localOnly != 0) {
        m_quadrelDataOrder = kLocalOnly;
        getDebugHandler()->DebugJobLvl(tag.c_str(), kDebugDetail, jobId,
                                       "Job option: Process data from local Quadrel only.");
        return;
    }
    unsigned long localLast = 1;
    platform.getNumber("Hubrix", "AUXCOPY_LOCAL_QUADREL_LAST", &localLast);
    m_quadrelDataOrder = localLast != 0 ? kForeignFirst : kLocalFirst;
    getDebugHandler()->DebugJobLvl(tag.c_str(), kDebugDetail, jobId,
                                   localLast != 0 ? "Job option: Process data from foreign Quadrel first."
                                                  : "Job option: Process data from local Quadrel first.");
}

void AMChunkReplicateHandler::readJobOptions(EvTask& task, const std::string& tag, int jobId) {
    struct BoolOption {
        int id;
        bool AMChunkReplicateHandler::*member;  // null: only logged
        const char* setText;
        const char* failText;  // null: a failed read is not logged
    };
    static const BoolOption kBoolOptions[] = {
        {kStartNewMediaOption, &AMChunkReplicateHandler::m_startNewMedia, "Job option: Start with new media.",
         "Error. [task.getOptionBool(MEDIAOPT_START_NEW_MEDIA, bRetVal)] failed."},
        {kMarkMediaFullOption, nullptr, "Job option: Mark media full when job completes.",
         "Error. [task.getOptionBool(MEDIABKPOPTION_MARK_MEDIA_FULL_ON_SUCCESS, bRetVal)] failed."},
        {kWaitForAllCopyResourcesOption, &AMChunkReplicateHandler::m_waitForAllCopyResources,
         "Job option: Wait for resources for all destination copies written in parallel.", nullptr},
    };
    EvDebug* log = getDebugHandler();
    // A failed read skips just that option; the remaining options are still read and the job goes
    // on.
    for (const BoolOption& option : kBoolOptions) {
        bool value = false;
        if (task.getOptionBool(option.id, value) != 0) {
            if (option.failText) log->DebugJob(tag.c_str(), jobId, "%s", option.failText);
            continue;
        }
        if (!value) continue;
        // The table can only raise a member. An option that is read as false leaves the member's
        // earlier value alone, so any default has to be set elsewhere.
        if (option.member) this->*option.member = true;
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "%s", option.setText);
    }
    unsigned long long mediaAgent = 0;
    // An id of 0 counts as no preference and leaves the member untouched, just as a failed read
    // does.
    if (task.getOptionULong(kPreferredSourceMediaAgentOption, mediaAgent) == 0 && mediaAgent > 0) {
        m_preferredSourceMediaAgentId = static_cast<int>(mediaAgent);
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Preferred Source MediaAgent ID [%d].",
                         m_preferredSourceMediaAgentId);
    }
    if (!m_profile->readsLatestFullOption) return;
    // Unlike the options in the table, this one is read straight into its member, so a stored
    // false overwrites an earlier true. A failed read also ends as false, which makes
    // selectForNewAttempt skip selectLatestJobs.
    if (task.getOptionBool(kPickLatestFullJobsOption, m_pickLatestFullJobs) != 0) m_pickLatestFullJobs = false;
    if (m_pickLatestFullJobs)
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId,
                         "Job option: Pick jobs for Most Recent Full selective copy.");
}

// Adds one entry to m_copyInfoMap per row. DB_NO_DATA is the normal end, so a call that returns no
// rows at all succeeds and adds nothing; any other result that ends the loop is logged and fails
// the job parameters.
bool AMChunkReplicateHandler::readCopyProperties(const std::string& tag, int jobId) {
    ArchGetCopyProperties properties(nullptr);
    properties.setValues(m_archCopyId, m_archGroupId);
    // Bound once before the first fetch: getNextRow refills the same buffer, so row shows the
    // current row on each pass and must not be kept beyond it.
    const ArchGetCopyProperties_t& row = *properties.getDataPtr();
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(properties, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (row.errorCode != 0) {
            // This exit comes before DB_NO_DATA has ended the result set, so the cursor is closed
            // by hand. Copies from earlier rows stay in the map.
            properties.closeCursor();
            return reportCopyError(row.errorCode, row.policyName, row.copyName, tag, jobId);
        }
        const CopyInfo copy = amhx::chunkhandlers::policyCopyInfo(row);
        if (copy.copyFlagsExt & kCopyNeedsRepopulate) m_copyNeedsRepopulate = true;
        // Replaces an entry with the same id outright, whereas refreshedCopyList changes no more
        // than the level of a copy it already knows.
        m_copyInfoMap[row.id] = copy;
    }
    if (rc == zk::db::DB_NO_DATA) return true;
    getDebugHandler()->DebugJob(tag.c_str(), jobId, "%s", properties.getErrorStr(rc));
    return false;
}

// Returns false on every path, so the caller can pass the result straight on as its own failure.
// The work done here is to log the cause and set the pending reason that goes with it.
bool AMChunkReplicateHandler::reportCopyError(int errorCode, const char* policyName, const char* copyName,
                                              const std::string& tag, int jobId) {
    EvDebug* log = getDebugHandler();
    int message = 0;
    switch (errorCode) {
        case kNoActiveCopy:
            // A copy id of 0 means the job covers the whole policy, so the line names the policy
            // instead of a single copy.
            if (m_archCopyId != 0)
                log->DebugJob(tag.c_str(), jobId, "Job [%d] is for copy [%d][%s] only but this copy is not active.",
                              jobId, m_archCopyId, copyName);
            else
                log->DebugJob(tag.c_str(), jobId, "No active copy for storage policy [%s]", policyName);
            message = kNoActiveCopyMessage;
            break;
        case kCopyGone:
            log->DebugJob(tag.c_str(), jobId,
                          "Job [%d] is for Storage Policy [%d] copy [%d] only but this copy no longer exists.", jobId,
                          m_archGroupId, m_archCopyId);
            message = kCopyGoneMessage;
            break;
        case kNoPolicyCopy:
            log->DebugJob(tag.c_str(), jobId, "No active copy for storage policy [%s]", policyName);
            message = kNoActiveCopyMessage;
            break;
        case kDefaultCopy:
            log->debug("Job [%d] is for a default copy [%d][%s] and auxiliary copy can not run for a default copy.",
                       jobId, m_archCopyId, copyName);
            message = kDefaultCopyMessage;
            break;
        case kDefaultSnapCopy:
            log->debug("Job [%d] is for a default snap copy [%d][%s] and auxiliary copy can not run for a default "
                       "snapshot copy.",
                       jobId, m_archCopyId, copyName);
            message = kDefaultSnapCopyMessage;
            break;
        // An unlisted code still fails the job, but without a log line or a pending reason from
        // here.
        default:
            return false;
    }
    m_messageContainer.SetMessageID(message, true);
    return false;
}
