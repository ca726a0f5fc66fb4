// The status of a chunk-handler job whose work lies in rows of its own work
// table, as its status procedure answers.
#include <algorithm>

#include "chunkhandlers/base/AMChunkHandler.h"
#include "frame/records/EventIds.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

// Turns the procedure's answer into a job status. A false return means the call or the procedure
// failed: the database failure is then set and the caller's status keeps its old value.
bool AMChunkHandler::takeWorkJobStatus(const std::string& tag, const char* procedure,
                                       const WorkJobStatusAnswer& answer, int& status,
                                       std::initializer_list<int> finishedStatuses) {
    if (answer.rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "Failed to execute %s store procedure, %s", procedure,
                                    answer.errorText);
        setDatabaseFailure();
        return false;
    }
    if (answer.errorCode != 0) {
        getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "Error occurred while executing %s store procedure, %d",
                                    procedure, answer.errorCode);
        setDatabaseFailure();
        return false;
    }
    status = answer.jobStatus;
    // The caller decides which statuses count as finished; with an empty list the aged-data notice
    // below is never raised.
    const bool finished =
        std::find(finishedStatuses.begin(), finishedStatuses.end(), status) != finishedStatuses.end();
    // With finished statuses {1, 3}, status 3 and 2 skipped chunks raise the event, while status 2
    // with the same chunks does not. The status handed back stays the procedure's own; only the
    // event and the job message are added. Nothing here remembers an earlier notice, so each call
    // that meets the condition raises it again.
    if (finished && answer.agedChunksSkipped > 0) {
        m_event.CriticalEvent(amhx::kEventSkippedAgedData, m_jobId, amhx::kCriticalEventFlags);
        getDebugHandler()->DebugJob(tag.c_str(), m_jobId,
                                    "Set job status as CWE after checking completion because some jobs were skipped "
                                    "due to aging on destination copy");
        m_messageContainer.SetMessageID(amhx::kEventSkippedAgedData, true);
    }
    return true;
}
