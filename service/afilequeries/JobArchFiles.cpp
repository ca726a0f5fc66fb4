// The archive files of one backup job: their list, newest first, and how many
// there are (all, or only the valid ones).
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/JobArchFileRecords.h"

using amhx::kStatusFailed;

using amhx::idValue;

namespace {

// Every value is copied into the element, the name included, so a list entry doesn't depend on the
// row buffer that the next fetch fills again.
ArchFilePruneListEl_t pruneListElement(const ArchFile_t& row) {
    ArchFilePruneListEl_t el;
    el.archFileId = row.id;
    el.archGroupId = row.archGroupId;
    el.quadrelId = row.quadrelId;
    el.name = row.name;
    el.cTime = row.cTime;
    el.fileType = row.fileType;
    el.backupLevel = row.backupLevel;
    el.flags = row.flags;
    el.appId = row.appId;
    el.jobId = row.jobId;
    el.isValid = row.isValid;
    return el;
}

// The number of archive-file rows of a where-text already set: 0 with the
// count, or the count call's error code.
int countRows(ArchFile& afiles, int64_t& count) {
    // The call reports its outcome through this variable and the row number as its return value,
    // so the number is only taken over while the code is still DB_OK. On an error the caller's
    // count keeps the value it had.
    int rc = zk::db::DB_OK;
    const int rows = afiles.getRowsInTable(&rc, true);
    if (rc == zk::db::DB_OK) count = rows;
    return rc;
}
}  // namespace

int ArchiveManagerHX::getArchFileListByJob(GetAfileListByJobArgsHX_t* args, GetAfileListByJobRetHX_t* ret) {
    ArchFile afiles(args->tran);
    amhx::readOutsideTran(afiles, args->tran);
    // Newest first. Files with the same cTime come in no fixed order among themselves, as nothing
    // else is sorted on.
    afiles.setOrderBy("cTime DESC");
    afiles.setWhere("jobId = %lld and quadrelId = %lld", idValue(args->jobId), idValue(args->quadrelId));
    // The fetch state starts at 0 for a new read and must be the same variable on each call of the
    // loop.
    int state = 0;
    int rc;
    while ((rc = getNextRow(afiles, &state, -1, 0)) == zk::db::DB_OK)
        ret->list.push_back(pruneListElement(*afiles.getDataPtr()));
    // Running out of rows is the normal end, so a job without archive files gives 0 and adds
    // nothing. After a real error the rows read before it are still in the caller's list.
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getArchFileListByJob", "[%s]: Error retrieving archive file list for jobId [%lu]: %s",
                "ArMgrHX::getArchFileListByJob", static_cast<unsigned long>(args->jobId), afiles.getErrorStr(rc));
    return kStatusFailed;
}

// Counts in the database instead of fetching rows. With isValid values of 1, 1 and 0 this gives 2,
// where getNumAfilesByJob gives 3.
int ArchiveManagerHX::getNumValidAfilesByJob(GetNumValidAfilesByJobArgs_t* args, GetNumValidAfilesByJobRet_t* ret) {
    ArchFile afiles(args->tran);
    amhx::readOutsideTran(afiles, args->tran);
    afiles.setWhere("jobId = %lld and quadrelId = %lld and isValid = 1", idValue(args->jobId),
                    idValue(args->quadrelId));
    int64_t count = 0;
    if (const int rc = countRows(afiles, count); rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX::getNumValidAfilesByJob",
                    "Error getting number of archive files for job [%lu] quadrelId [%lu]: %s",
                    static_cast<unsigned long>(args->jobId), static_cast<unsigned long>(args->quadrelId),
                    afiles.getErrorStr(rc));
        return kStatusFailed;
    }
    // The result is written only after a successful count. A null ret is accepted: the query still
    // runs and only its status comes back.
    if (ret) ret->count = count;
    return 0;
}

// Works like getNumValidAfilesByJob but without the isValid condition, so invalid files count too.
int ArchiveManagerHX::getNumAfilesByJob(GetNumAfilesByJobArgs_t* args, GetNumAfilesByJobRet_t* ret) {
    ArchFile afiles(args->tran);
    amhx::readOutsideTran(afiles, args->tran);
    afiles.setWhere("quadrelId = %lld and jobId = %lld", idValue(args->quadrelId), idValue(args->jobId));
    int64_t count = 0;
    if (const int rc = countRows(afiles, count); rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX::getNumAfilesByJob",
                    "Error getting number of archive files for jobId [%lu] quadrelId [%lu]: %s",
                    static_cast<unsigned long>(args->jobId), static_cast<unsigned long>(args->quadrelId),
                    afiles.getErrorStr(rc));
        return kStatusFailed;
    }
    if (ret) ret->count = count;
    return 0;
}
