/*
 * Holds the state and the failure answers that chunk handlers share. Construction points the log
 * at the handler's own event and reads two configured settings; initialize then stores the job's
 * identity and takes sequence number, thread limit, policy and copy from the job's task. The
 * operation type has to be stored before the parameters are read, because it picks the kind of
 * task opened. The helpers for a refused lock or a failed hand-out set error code and pending
 * reason together and return false, so a caller can return their result directly.
 */
#include "chunkhandlers/base/AMChunkHandler.h"

#include "catalog/access/CatalogReads.h"
#include "catalog/access/MMConfigSetting.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/net/CZkNetwork.h"

AMChunkHandler::AMChunkHandler() : m_debugHandler(&m_event) {
    setClassName("AMChunkHandler");
    readSettings();
}

AMChunkHandler::~AMChunkHandler() = default;

// A missing or unreadable row keeps the initial value; a stored value is taken
// as it stands.
void AMChunkHandler::readSettings() {
    if (auto segment = readMMConfig(MMConfigSetting::AuxCopyDynamicStreamAllocationSegment)) m_minSegmentGB = *segment;
    if (auto timeout = readMMConfig(MMConfigSetting::QueryTimeoutForProcsSec)) m_queryTimeout = *timeout;
}

// The pending messages, the populator connection, m_baseInitialized and the ArchBaseError part are
// not assigned: the target keeps its own.
AMChunkHandler& AMChunkHandler::operator=(const AMChunkHandler& other) {
    if (this == &other) return *this;
    m_quadrelId = other.m_quadrelId;
    m_archGroupId = other.m_archGroupId;
    m_archCopyId = other.m_archCopyId;
    m_jobId = other.m_jobId;
    m_initArg2 = other.m_initArg2;
    m_initArg3 = other.m_initArg3;
    m_opType = other.m_opType;
    m_guiSequenceNumber = other.m_guiSequenceNumber;
    m_maxConcurrentThreads = other.m_maxConcurrentThreads;
    m_minSegmentGB = other.m_minSegmentGB;
    m_chunksInserted = other.m_chunksInserted;
    // A handler never logs through another handler's own event.
    if (other.m_debugHandler != &other.m_event) m_debugHandler = other.m_debugHandler;
    m_queryTimeout = other.m_queryTimeout;
    m_moreBatchesToPopulate = other.m_moreBatchesToPopulate;
    m_populatorArgs = other.m_populatorArgs;
    return *this;
}

EvDebug* AMChunkHandler::getDebugHandler() {
    // Derived handlers can reach the pointer and clear it; falling back to m_event keeps callers
    // from getting null.
    if (!m_debugHandler) m_debugHandler = &m_event;
    return m_debugHandler;
}

bool AMChunkHandler::initialize(int jobId, int initArg2, int initArg3, ZKOpType opType, bool) {
    m_jobId = jobId;
    m_initArg2 = initArg2;
    m_initArg3 = initArg3;
    m_opType = opType;
    return getJobParameters(m_jobId);
}

bool AMChunkHandler::getJobParameters(int jobId) {
    constexpr const char* kTag = "AMChunkHandler::getJobParameters";
    const bool backup = m_opType == kBackupOpType;
    // Both task objects are built and the reference picks one; they are locals, so the task must
    // not be kept beyond this call.
    EvBkpTask backupTask(jobId, 0, nullptr);
    EvAdmTask adminTask(jobId, 0, nullptr);
    EvTask& task = backup ? static_cast<EvTask&>(backupTask) : adminTask;
    m_guiSequenceNumber = task.getSequenceNumber();
    // A negative number is logged and kept, and the remaining parameters are still read.
    if (m_guiSequenceNumber < 0)
        getDebugHandler()->DebugJob(kTag, jobId, "Invalid GUI sequence number [%lld]", m_guiSequenceNumber);
    // For a backup task the limit stays as the handler already holds it, 0 by default.
    if (!backup) readThreadOptions(task, jobId);
    // A policy or copy too wide for its column is none, as for a task that
    // names none: never the policy or copy of its low half.
    m_archGroupId = amhx::column32(task.getPolicyId()).value_or(0);
    m_archCopyId = amhx::column32(task.getCopyId()).value_or(0);
    return true;
}

void AMChunkHandler::readThreadOptions(EvTask& task, int jobId) {
    constexpr const char* kTag = "AMChunkHandler::getJobParameters";
    // An option counts only when its read returns 0 and its value is positive as a signed number:
    // 0 does not count, nor does 18446744073709551615, which reads as -1.
    auto optionSet = [&task](int option, unsigned long long& value) {
        return task.getOptionULong(option, value) == 0 && static_cast<long long>(value) > 0;
    };
    unsigned long long value = 0;
    // Asked first, so it wins when both options are set, and the numeric limit is then not read at
    // all.
    if (optionSet(kAllowMaxThreadsOption, value)) {
        m_maxConcurrentThreads = 0;
        getDebugHandler()->DebugJobLvl(kTag, kDebugDetail, jobId,
                                       "Job option: Allow maximum number of concurrent threads.");
    } else if (optionSet(kMaxThreadsOption, value)) {
        m_maxConcurrentThreads = static_cast<int>(value);
        getDebugHandler()->DebugJobLvl(kTag, kDebugDetail, jobId,
                                       "Job option: Maximum number of concurrent threads [%d].",
                                       m_maxConcurrentThreads);
    } else {
        getDebugHandler()->DebugJobLvl(kTag, kDebugDetail, jobId,
                                       "Job option: Allow maximum number of concurrent threads.");
    }
}

std::string AMChunkHandler::logTag(const char* operation) const {
    return std::string(getClassName()) + "::" + operation;
}

void AMChunkHandler::setDatabaseFailure() {
    m_messageContainer.SetMessageID(kDatabaseErrorMessage, true);
    setErrorCode(kDatabaseErrorCode);
}

bool AMChunkHandler::jobLockRefused(const std::string& tag, int jobId) {
    // The same constant serves as error code and message id, so the two cannot differ.
    getDebugHandler()->DebugJob(tag.c_str(), jobId, "Error in requesting lock on current job");
    setErrorCode(kJobLockRefused);
    m_messageContainer.SetMessageID(kJobLockRefused, true);
    return false;
}

bool AMChunkHandler::handOutFailed(int errorCode, int messageId) {
    m_messageContainer.SetMessageID(messageId, true);
    setErrorCode(errorCode);
    return false;
}
