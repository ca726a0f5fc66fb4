/*
 * Formats one reserved resource of a job as a single line of that job's log.
 */
#include "service/common/JobResourceRows.h"

namespace amhx::common {

void logJobResource(EvDebug& log, const char* tag, long long jobId, const ArchJobResources_t& r) {
    // Labels and values are matched by position alone, so a column added, removed or moved in the
    // format needs the same change at the same place in the argument list.
    log.DebugJob(tag, jobId,
                 "ReservationId[%d] InUse[%d] RCID[%d] ClientTokenId[%d] CopyId[%d] StreamId[%d] VolumeId[%d] "
                 "MediaId[%d] DriveId[%d] ClientId[%d] DrivePoolId[%d] DrivePoolType[%d] MasterPoolId[%d] "
                 "MediaGroupId[%d] LibraryId[%d] LibraryTypeId[%d] ArchGroupId[%d] PrimaryCopyId[%d]",
                 r.ReservationId, r.InUse, r.RCID, r.ClientTokenId, r.CopyId, r.StreamId, r.VolumeId, r.MediaId,
                 r.DriveId, r.ClientId, r.DrivePoolId, r.DrivePoolType, r.MasterPoolId, r.MediaGroupId, r.LibraryId,
                 r.LibraryTypeId, r.ArchGroupId, r.PrimaryCopyId);
}

}  // namespace amhx::common
