// On which policy copies a job's data lies: the (policy, copy, file type)
// triples, every copy of the job's valid archive files with its sizes, and the
// sizes of one archive-file copy.
#include "Db/Cursor/archFileCopyByJob.h"
#include "Db/Cursor/archFileTypeOnCopyByJob.h"
#include "Db/Tbl/archFileCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListQueryArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/JobArchFileRecords.h"

using amhx::kStatusFailed;

using amhx::idValue;

namespace {
// Returned by getArchFileCopySize both when no row matches and when the read fails; just the
// second case leaves a log line.
constexpr int kNoCopySize = -1;
constexpr int kEveryCopy = 0;

JobCopyFileType_t copyFileType(const ArchFileTypeOnCopyByJob_t& row) {
    JobCopyFileType_t entry;
    entry.policyId = row.policyId;
    entry.copyId = row.copyId;
    // The two flags are reduced differently: here any nonzero value becomes 1, while isValid below
    // becomes 1 only for exactly 1. A column value of 2 would give isInlineCopy 1 but isValid 0.
    entry.isInlineCopy = row.isInlineCopy != 0 ? 1 : 0;
    entry.fileType = row.fileType;
    entry.isValid = row.isValid == 1 ? 1 : 0;
    entry.physicalSize = row.physicalSize;
    return entry;
}

ArchFileCopyByJobEl_t copyByJobElement(const ArchFileCopyByJob_t& row) {
    ArchFileCopyByJobEl_t el;
    el.archFileId = row.archFileId;
    el.quadrelId = row.quadrelId;
    el.copyId = row.copyId;
    el.archGroupId = row.archGroupId;
    el.drivePoolId = row.drivePoolId;
    el.mediaType = row.mediaType;
    el.dataType = row.dataType;
    el.createTime = row.createTime;
    // The modification time is taken from afcModifiedTime, the one column here whose name differs
    // from the field it fills.
    el.modifiedTime = row.afcModifiedTime;
    el.physicalSize = row.physicalSize;
    el.logicalSize = row.logicalSize;
    el.dedupSize = row.dedupSize;
    return el;
}
}  // namespace

// Fills the fixed array in ret row by row. Unlike the list queries it starts afresh, because count
// is set to 0 before anything can return early. After a failure, count still tells how many
// entries were stored before it.
int ArchiveManagerHX::getCopyFileTypeByJob(GetCopyFileTypeByJobArgs_t* args, GetCopyFileTypeByJobRet_t* ret) {
    constexpr const char* kTag = "ArMgrHX::getCopyFileTypeByJob";
    if (!ret) return kStatusFailed;
    ret->count = 0;
    const auto ids = amhx::columns32(args->jobId, args->quadrelId);
    if (!ids) return 0;  // ids wider than their columns name no job
    ArchFileTypeOnCopyByJob cursor(nullptr);
    cursor.setIsolationType(amhx::kIsolationNoTran);
    cursor.setValues((*ids)[0], (*ids)[1]);
    int state = 0;
    int rc;
    while ((rc = getNextRow(cursor, &state, -1, 0)) == zk::db::DB_OK) {
        // Tested before the store, so the index never passes the array's end. Exactly 128 rows
        // succeed, because the next fetch reports no more data; a 129th row arrives with count at
        // 128 and fails the call.
        if (ret->count == kMaxJobCopyFileTypes) {
            // The loop is left while the cursor still has rows, so it is closed by hand here.
            cursor.closeCursor();
            log().Debug(kTag, "Job [%lu] has more than [%d] copy and file type entries",
                        static_cast<unsigned long>(args->jobId), kMaxJobCopyFileTypes);
            return kStatusFailed;
        }
        ret->entries[ret->count++] = copyFileType(*cursor.getDataPtr());
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug(kTag, "Error getting copyId and fileType for job [%lu]: %s", static_cast<unsigned long>(args->jobId),
                cursor.getErrorStr(rc));
    return kStatusFailed;
}

// One element per row is appended for the job's files. A database error is returned as its own
// code, not as kStatusFailed as in getCopyFileTypeByJob, and rows appended before it stay in the
// list.
int ArchiveManagerHX::getArchFileCopyByJob(GetArchFileCopyByJobArgs_t* args, GetArchFileCopyByJobRet_t* ret) {
    const auto ids = amhx::columns32(args->jobId, args->quadrelId);
    if (!ids) return 0;  // ids wider than their columns name no job
    ArchFileCopyByJob cursor(nullptr);
    cursor.setIsolationType(amhx::kIsolationNoTran);
    cursor.setValues((*ids)[0], (*ids)[1], kEveryCopy);
    int state = 0;
    int rc;
    while ((rc = getNextRow(cursor, &state, -1, 0)) == zk::db::DB_OK)
        ret->list.push_back(copyByJobElement(*cursor.getDataPtr()));
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getArchFileCopyByJob", "%s", cursor.getErrorStr(rc));
    return rc;
}

int ArchiveManagerHX::getArchFileCopySize(GetAfileCopySizeArgs_t* args, GetAfileCopySizeRet_t* ret) {
    // Both sizes are cleared first, so a caller that gets -1 finds zeros and not values from an
    // earlier call.
    ret->physicalSize = 0;
    ret->logicalSize = 0;
    ArchFileCopy copies(nullptr);
    copies.setIsolationType(amhx::kIsolationNoTran);
    copies.setWhere("archFileId = %lld and quadrelId = %lld and archCopyId = %lld", idValue(args->archFileId),
                    idValue(args->quadrelId), idValue(args->archCopyId));
    // File, deployment and copy together pick the row, and one row is all that is read.
    const int rc = getOneRow(copies, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        ret->physicalSize = copies.getDataPtr()->physicalSize;
        ret->logicalSize = copies.getDataPtr()->logicalSize;
        return 0;
    }
    // A missing copy is an ordinary answer and isn't logged; only other codes are. Both cases
    // return the same value.
    if (rc != zk::db::DB_NO_DATA)
        log().Debug("ArMgrHX::getArchFileCopySize",
                    "Error retrieving archFileCopy for archFileId [%lu] archCopyId [%lu] quadrelId [%lu]: [%s]",
                    static_cast<unsigned long>(args->archFileId), static_cast<unsigned long>(args->archCopyId),
                    static_cast<unsigned long>(args->quadrelId), copies.getErrorStr(rc));
    return kNoCopySize;
}
