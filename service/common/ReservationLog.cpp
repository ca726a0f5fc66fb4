// What the media manager holds reserved for a job, one log line per resource.
#include "Db/Cursor/archJobResources.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/common/CatalogReads.h"

namespace {
constexpr const char* kTag = "ArMgrHX::logResourceReservation";
// The database layer's fetch arguments of this walk.
constexpr int kFetchTimeout = 30;
constexpr int kFetchFlags = 3;
}  // namespace

int ArchiveManagerHX::logResourceReservation(int jobId) {
    ArchJobResources resources(nullptr);
    resources.setIsolationType(amhx::kIsolationNoTran);
    resources.setValues(jobId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(resources, &state, kFetchTimeout, kFetchFlags)) == zk::db::DB_OK) {
        const ArchJobResources_t& r = *resources.getDataPtr();
        log().DebugJob(kTag, jobId,
                       "ReservationId[%d] InUse[%d] RCID[%d] ClientTokenId[%d] CopyId[%d] StreamId[%d] VolumeId[%d] "
                       "MediaId[%d] DriveId[%d] ClientId[%d] DrivePoolId[%d] DrivePoolType[%d] MasterPoolId[%d] "
                       "MediaGroupId[%d] LibraryId[%d] LibraryTypeId[%d] ArchGroupId[%d] PrimaryCopyId[%d]",
                       r.ReservationId, r.InUse, r.RCID, r.ClientTokenId, r.CopyId, r.StreamId, r.VolumeId, r.MediaId,
                       r.DriveId, r.ClientId, r.DrivePoolId, r.DrivePoolType, r.MasterPoolId, r.MediaGroupId,
                       r.LibraryId, r.LibraryTypeId, r.ArchGroupId, r.PrimaryCopyId);
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().DebugJob(kTag, jobId, "Failed to get allocated resources for job [%d]. %s", jobId, resources.getErrorStr(rc));
    return rc;
}
