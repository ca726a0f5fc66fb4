// A job's physical and logical bytes on every copy and drive pool: the sums
// over the archive-file copies of its valid archive files. Read outside any
// transaction.
#include "Db/Cursor/archJobDataSizePerDrivePoolCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/jobviews/AuxCopyInfoRecords.h"

int ArchiveManagerHX::getJobCopySizePerDrivePool(GetJobCopySizePerDrivePoolArgs_t* args,
                                                 GetJobCopySizePerDrivePoolRet_t* ret) {
    const auto ids = amhx::columns32(args->jobId, args->quadrelId);
    if (!ids) return 0;  // a job or deployment too wide for its column has no data
    ArchJobDataSizePerDrivePoolCopy cursor(nullptr);
    cursor.setIsolationType(amhx::kIsolationNoTran);
    cursor.setValues((*ids)[0], (*ids)[1]);
    int state = 0;
    int rc;
    while ((rc = getNextRow(cursor, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchJobDataSizePerDrivePoolCopy_t& row = *cursor.getDataPtr();
        ret->sizes.push_back({row.drivePoolId, row.copyId, row.archGroupId, row.physicalSize, row.logicalSize});
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getJobCopySizePerDrivePool", "%s", cursor.getErrorStr(rc));
    return rc;
}
