// The job parameters of a media refresh job: the deployment order and job
// options as an auxiliary copy reads them, the transitive copy of the job's
// copy, and the copies that the job refreshes.
#include <array>

#include "Db/Proc/archGetMediaRefreshCopyProperties.h"
#include "Db/Tbl/archCopyMediaRefreshProp.h"
#include "chunkhandlers/base/CopyPropertiesRead.h"
#include "chunkhandlers/refresh/AMChunkRefreshHandler.h"
#include "chunkhandlers/replicate/ReplicateCopyProperties.h"
#include "platform/db/DBtable.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/EvDebug.h"

namespace {

constexpr int kNotEnabledMessage = 0xD00007B;
constexpr int kNotEnabledCode = 0x10000004;

using amhx::chunkhandlers::CopyErrorLine;
constexpr std::array<amhx::chunkhandlers::CopyErrorRule, 2> kCopyErrorRules{{
    {1, CopyErrorLine::CopyInactive, 0xD000045},
    {2, CopyErrorLine::CopyGone, 0xD000047},
}};

}  // namespace

bool AMChunkRefreshHandler::getJobParameters(int jobId) {
    const std::string tag = logTag("getJobParameters");
    EvAdmTask task(jobId, 0, nullptr);
    if (!AMChunkHandler::getJobParameters(jobId)) return false;
    readDeploymentOrder(tag, jobId);
    readJobOptions(task, tag, jobId);
    if (m_archCopyId != 0 && !readTargetCopy(tag, jobId)) return false;
    return readRefreshCopies(tag, jobId);
}

bool AMChunkRefreshHandler::readTargetCopy(const std::string& tag, int jobId) {
    ArchCopyMediaRefreshProp refreshProperties(nullptr);
    refreshProperties.setWhere("copyId = %d", m_archCopyId);
    const int rc = getOneRow(refreshProperties, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(tag.c_str(), jobId, "%s", refreshProperties.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    m_archCopyId = refreshProperties.getDataPtr()->targetCopyId;
    return true;
}

// A read error before any copy is reported as the database error it is, not
// as a policy without media refresh.
bool AMChunkRefreshHandler::readRefreshCopies(const std::string& tag, int jobId) {
    ArchGetMediaRefreshCopyProperties properties(nullptr);
    properties.setValues(m_archCopyId, m_archGroupId);
    const amhx::chunkhandlers::CopyWalk walk{getDebugHandler(), m_messageContainer, kCopyErrorRules, tag,
                                     jobId,             m_archGroupId,      m_archCopyId};
    const bool read = amhx::chunkhandlers::walkCopyProperties(properties, walk, [this](const auto& row) {
        m_copyInfoMap[row.id] = amhx::chunkhandlers::policyCopyInfo(row);
    });
    if (!read || !m_copyInfoMap.empty()) return read;
    getDebugHandler()->debug("Media Refresh is not enabled for any copy of storage policy [%s]",
                             properties.getDataPtr()->policyName);
    m_messageContainer.SetMessageID(kNotEnabledMessage, true);
    setErrorCode(kNotEnabledCode);
    return false;
}
