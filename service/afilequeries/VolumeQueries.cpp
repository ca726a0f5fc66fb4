// The volumes that a job or an auxiliary-copy job wrote, with their copies and
// media, for other server components.
#include "Db/Proc/archVolumeByAuxCopyJob.h"
#include "Db/Proc/archVolumeByJob.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/ChunkQueryRecords.h"

using amhx::kStatusFailed;

namespace {

// Both volume procedures give the same columns.
template <class Row>
VolumeCopyEl_t volumeOf(const Row& row) {
    // Works for any row type with these column names, so a column added here must exist in the
    // output of both procedures.
    VolumeCopyEl_t el;
    el.copyId = row.o_archCopyId;
    el.volumeId = row.o_volumeId;
    el.volumeFlags = row.o_volumeFlags;
    el.mediaId = row.o_mediaId;
    el.uniqueId = row.o_uniqueId;
    el.barCode = row.o_barCode;
    el.mediaTypeId = row.o_mediaTypeId;
    el.mediaFlags = row.o_mediaFlags;
    return el;
}

// Appends to ret->volumes without clearing it, so earlier content is kept, and rows read before a
// failure remain. firstValue is used only as the job number in the error line.
template <class Proc>
int appendVolumes(ArchiveManagerHX& hx, const char* tag, Proc& proc, int64_t firstValue, GetVolumesByJobIdRet_t* ret) {
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) ret->volumes.push_back(volumeOf(*proc.getDataPtr()));
    if (rc == zk::db::DB_NO_DATA) return 0;
    hx.log().Debug(tag, "Error retrieving chunk records for job [%lu]: [%s]", static_cast<unsigned long>(firstValue),
                   proc.getErrorStr(rc));
    return kStatusFailed;
}
}  // namespace

// Lists the volumes of one job through the caller's transaction handle. validOnly is reduced to 1
// or 0 for the procedure.
int ArchiveManagerHX::getVolumesByJobId(GetVolumesByJobIdArgs_t* args, GetVolumesByJobIdRet_t* ret) {
    const auto ids = amhx::columns32(args->jobId, args->copyId, args->quadrelId);
    if (!ids) return 0;  // a job, copy or deployment too wide for its column has no volume
    const auto [jobId, copyId, quadrelId] = *ids;
    ArchVolumeByJob proc(args->tran);
    amhx::readOutsideTran(proc, args->tran);
    proc.setValues(jobId, copyId, quadrelId, args->validOnly ? 1 : 0);
    return appendVolumes(*this, "ArMgrHX::getVolumesByJobId", proc, args->jobId, ret);
}

// Differs from the query by job in its procedure, which takes no quadrelId; rows and error
// handling are shared through appendVolumes.
int ArchiveManagerHX::getVolumesByAuxCopyJobId(GetVolumesByAuxCopyJobIdArgs_t* args, GetVolumesByJobIdRet_t* ret) {
    const auto ids = amhx::columns32(args->auxCopyJobId, args->copyId);
    if (!ids) return 0;  // a job or copy too wide for its column has no volume
    ArchVolumeByAuxCopyJob proc(args->tran);
    amhx::readOutsideTran(proc, args->tran);
    proc.setValues((*ids)[0], (*ids)[1], args->validOnly ? 1 : 0);
    return appendVolumes(*this, "ArMgrHX::getVolumesByAuxCopyJobId", proc, args->auxCopyJobId, ret);
}

// Tells whether a job has a given volume among its rows. The argument first goes where
// getVolumesByJobId passes the copy id, and the valid-only switch is 0. result is written only
// when 0 is returned; after a failed fetch it keeps its old value.
int ArchiveManagerHX::hasDataOnVolumeForJob(int first, int jobId, int volumeId, bool& result) {
    ArchVolumeByJob proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(jobId, first, 0, 0);
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) {
        if (proc.getDataPtr()->o_volumeId == volumeId) {
            // The match can come before the last row, so the cursor is closed here instead of
            // being read to its end.
            proc.closeCursor();
            result = true;
            return 0;
        }
    }
    // All rows were read without a match, which is an answer and not an error.
    if (rc == zk::db::DB_NO_DATA) {
        result = false;
        return 0;
    }
    log().Debug("ArMgrHX::hasDataOnVolumeForJob", "Error retrieving chunk records for job [%d]: [%s]", jobId,
                proc.getErrorStr(rc));
    return kStatusFailed;
}
