// Whether a client may send its data to a media agent: a client at a later
// release than its media agent is refused, and the operator and the job are
// told which two they are.
#include "Db/Proc/archCheckSrcDestVersionCompatibility.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/common/JobPendingCause.h"
#include "platform/log/EvEvent.h"

namespace {

// Asks a stored procedure for its verdict on a job's source and destination clients and hands the
// row's error code to the caller. One code, 1012, also raises a critical event and sets the job's
// pending cause before it is returned. No reply is sent from here, so the caller has to act on the
// result.
constexpr const char* kTag = "checkSrcDestVersionCompatibility";
constexpr int kClientNewerThanMediaAgent = 1012;
constexpr int kEventUnsupportedMediaAgentVersion = 0x5000010B;

// The event and the pending cause carry the same code and the two names in the same order, client
// first, so operator and job see the same message. The names must be streamed into the event
// before it is raised.
void tellOperatorAndJob(ArchiveManagerHX& hx, int jobId, const char* client, const char* mediaAgent) {
    EvEvent event;
    event << client << mediaAgent;
    event.CriticalEvent(kEventUnsupportedMediaAgentVersion, jobId, 0);
    amhx::common::setJobPendingCause(hx, kTag, jobId, kEventUnsupportedMediaAgentVersion, client, mediaAgent);
}

}  // namespace

int ArchiveManagerHX::checkSrcDestVersionCompatibility(int jobId, int srcClientId, int destClientId) {
    ArchCheckSrcDestVersionCompatibility proc(nullptr);
    proc.setIsolationType(4);
    proc.setValues(jobId, srcClientId, destClientId);
    int state = 0;
    const int rc = getNextRow(proc, &state, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().DebugJob(kTag, jobId, "Error: Failed to check source and destination version. ErrorCode: %d", rc);
        return amhx::kStatusFailed;
    }
    // Copied before the cursor is closed, since the code and both names are used afterwards.
    const ArchCheckSrcDestVersionCompatibility_t row = *proc.getDataPtr();
    proc.closeCursor();
    if (row.o_errorCode == kClientNewerThanMediaAgent) {
        log().DebugJob(kTag, jobId,
                       "Error: Unsupported MediaAgent version. Client [%s] is at higher version than MediaAgent [%s]. "
                       "ADVICE: Upgrade MediaAgent to the same or higher version than client.",
                       row.o_srcClientName, row.o_destClientName);
        tellOperatorAndJob(*this, jobId, row.o_srcClientName, row.o_destClientName);
    }
    // Other codes from the row pass through unchanged, without an event or a pending cause; a
    // refusal returns 1012 after both have been set.
    return row.o_errorCode;
}
