// The backup-copy workflow's read-only questions about snapshot jobs: whether
// a subclient's waiting jobs are done with, which jobs are due, a policy's
// snap-to-media source copy and a job's backup level.
#include "Db/Cursor/ArchAreAllSnapshotsForCurrentCycleMaterialized.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/archMaterializeSnapshotProp.h"
#include "frame/ArchiveManagerHX.h"
#include "service/snapchecks/SnapJobListFetch.h"
#include "service/snapchecks/SnapJobRecords.h"
#include "service/snapchecks/SnapSourceCopy.h"

namespace {

// The operation type for which getJobsToMaterialize answers with deferred-catalog jobs instead of
// backup-copy jobs.
constexpr int kDeferredCatalogWorkflow = 95;

}  // namespace

// Fills ret only when a row was read. Any other result, no row included, is logged and returned as
// the error code, leaving ret as the caller passed it.
int ArchiveManagerHX::areAllSnapShotBackupsForCycleMaterialized(int appId, CycleSnapDataRet_t& ret) {
    ArchAreAllSnapshotsForCurrentCycleMaterialized cursor(nullptr);
    cursor.setIsolationType(amhx::kIsolationNoTran);
    cursor.setValues(appId);
    const int rc = getOneRow(cursor, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().debug("ArchAreAllSnapshotsForCurrentCycleMaterialized failed to execute: %s", cursor.getErrorStr(rc));
        return rc;
    }
    // The column is a number, and any value above 0 counts as yes.
    ret.allMaterialized = cursor.getDataPtr()->allBackupsInCycleMaterialized > 0;
    ret.whereReturned = cursor.getDataPtr()->whereReturned;
    ret.problemJobId = cursor.getDataPtr()->problemJobId;
    return 0;
}

// Serves two workflows through one result type, so a caller can handle both lists alike. Rows are
// added to ret.jobs by the deferred branch without clearing it, so entries already there remain.
int ArchiveManagerHX::getJobsToMaterialize(GetJobsToMaterializeArgs_t args, GetJobsToMaterializeRet_t& ret,
                                           ZKOpType opType) {
    if (opType == kDeferredCatalogWorkflow) {
        GetJobsToDeferredCatalogRet_t deferred;
        // The job id takes the place of the catalog job id. The rows land in a local list first,
        // so a failure returns before ret.jobs is touched.
        if (const int rc = getJobsToDeferredCatalog({args.archGroupId, args.maxJobs, args.jobId}, deferred)) return rc;
        for (const ArchGetJobsToDeferredCatalog_t& job : deferred.jobs) {
            ArchGetJobsToMaterialize_t& row = ret.jobs.emplace_back();
            row.quadrelId = job.quadrelId;
            row.jobId = job.jobId;
            row.archgroupId = job.archgroupId;
            row.copyId = job.copyId;
            row.appId = job.appId;
            // The catalog's status and job id are stored in the materialization fields. A job with
            // catalogStatus 101 therefore shows materializationStatus 101, and what the number
            // means depends on the opType that was asked for.
            row.materializationStatus = job.catalogStatus;
            row.materializationJobId = job.catalogJobId;
        }
        return 0;
    }
    ArchGetJobsToMaterialize proc(nullptr);
    proc.setValues(args.archGroupId, args.maxJobs, args.jobId);
    return amhx::snapchecks::fetchJobList(*this, proc, ret.jobs, "ArchiveManagerHX::getJobsToMaterialize",
                                          "Problem while executing ArchGetJobsToMaterialize [%s]");
}

// Reads the backup-copy property table through the helper that getDeferredCatalogSourceCopy also
// uses; enabled, copyId and zeroRetention are passed on for it to fill.
int ArchiveManagerHX::getSnapToTapeSourceCopy(int archGroupId, bool& enabled, int& copyId, bool& zeroRetention) {
    static constexpr amhx::snapchecks::SourceCopyTexts kTexts{"getSnapToTapeSourceCopy",
                                                              "Failed to query ArchMaterializeSnapshotProp : [%d/%s]"};
    return amhx::snapchecks::workflowSourceCopy<ArchMaterializeSnapshotProp>(*this, kTexts, archGroupId, enabled,
                                                                             copyId, zeroRetention);
}

int ArchiveManagerHX::getJobBackUpLevel(int jobId, int quadrelId, ZKBkpLevel& bkpLevel) {
    JMBkpStats stats(nullptr);
    stats.setIsolationType(amhx::kIsolationNoTran);
    // One row is enough, since only the backup level is read from it.
    stats.setTop(1);
    stats.setWhere("jobId = %d and quadrelId = %d", jobId, quadrelId);
    const int rc = getOneRow(stats, false, -1, 0);
    // A job without a statistics row also ends here, so bkpLevel keeps the caller's value and must
    // not be used unless 0 is returned.
    if (rc != zk::db::DB_OK) {
        log().debug("getJobBackUpLevel: %s", stats.getErrorStr(rc));
        return rc;
    }
    bkpLevel = static_cast<ZKBkpLevel>(stats.getDataPtr()->bkpLevel);
    return 0;
}
