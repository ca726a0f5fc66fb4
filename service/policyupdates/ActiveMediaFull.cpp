// Marking the active media of a copy full: the media manager marks the active
// media of the media group of each of the copy's streams, one stream after
// another, and the marks made before a failure stay.
#include "Db/Tbl/archStream.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/ErrorTextSize.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMMediaGroupDB.h"

namespace {
constexpr const char* kTag = "ArMgrHX::MarkActiveMediaFull";
}  // namespace

// A media group that serves several streams is marked once for each.
int ArchiveManagerHX::MarkActiveMediaFull(int copyId, int markValue, int jobId) {
    ArchStream streams(nullptr);
    streams.setWhere("archGroupCopyId = %d", copyId);
    MMDebug mmLog;
    MMMediaGroupDB groups(mmLog);
    int state = 0;
    int rc = zk::db::DB_OK;
    while ((rc = getNextRow(streams, &state, -1, 0)) == zk::db::DB_OK) {
        const int mediaGroupId = streams.getDataPtr()->mediaGroupId;
        if (groups.markActiveMediaFull(mediaGroupId, true, markValue, jobId, nullptr) == 0) continue;
        char error[kErrorTextSize] = {};
        groups.getLastError(error, kErrorTextSize);
        log().DebugJob(kTag, jobId, "Failed to mark active media full for Media Group [%d] of Copy [%d] due to error "
                                    "[%d], string: %s", mediaGroupId, copyId, groups.getErrorCode(), error);
        return amhx::kStatusFailed;
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().DebugJob(kTag, jobId, "Failed to get streams for copyId [%d]: %s", copyId, streams.getErrorStr(rc));
    return amhx::kStatusFailed;
}
