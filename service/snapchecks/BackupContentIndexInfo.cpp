// The content-indexing state of a backup job's data archive file.
#include "Db/Proc/archBackupContentIndexInfo.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/snapchecks/ContentIndexMsgs.h"

// Fetches one row for the job and quadrelId pair and copies it into ret. The fields of ret are
// written only on kStatusSuccess; with either other status they keep what the caller had in them,
// so the status must be checked before they are read.
int ArchiveManagerHX::getBackupContentIndexInfo(GetBackupContentIndexInfoArgs_t* args,
                                                GetBackupContentIndexInfoRet_t* ret) {
    constexpr const char* kTag = "ArMgrHX::getBackupContentIndexInfo";
    ArchBackupContentIndexInfo info(nullptr);
    info.setIsolationType(amhx::kIsolationNoTran);
    info.setValues(args->jobId, args->quadrelId);
    const int rc = getOneRow(info, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        const ArchBackupContentIndexInfo_t& row = *info.getDataPtr();
        ret->CIFlags = row.o_CIFlags;
        ret->CITime = row.o_CITime;
        ret->cloudId = row.o_cloudId;
        ret->cloudName = row.o_cloudName;
        return amhx::kStatusSuccess;
    }
    // No row gets a status of its own, so a caller can tell a job without such a file from a
    // failed read, which falls through to kStatusFailed with the database's error text logged.
    if (rc == zk::db::DB_NO_DATA) {
        log().Debug(kTag, "Data archive file for jobId [%d] quadrelId [%d] was not found", args->jobId,
                    args->quadrelId);
        return amhx::kStatusNothingFound;
    }
    log().Debug(kTag, "jobId [%d] quadrelId [%d]: [%s]", args->jobId, args->quadrelId, info.getErrorStr(rc));
    return amhx::kStatusFailed;
}
