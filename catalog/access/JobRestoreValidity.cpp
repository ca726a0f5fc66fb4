#include "catalog/access/JobRestoreValidity.h"

#include "Db/Tbl/JMJobDataStats.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"

namespace amhx {
namespace {
// A job's data on a copy that is copied, and the disabled bits that keep it from a restore.
constexpr int kCopiedData = 100;
constexpr int kDisabledForRestore = 0x1140;
}  // namespace

int isJobValidForRestore(int jobId, int quadrelId, int copyId, bool& valid, bool includeDisabled) {
    valid = true;
    JMJobDataStats stats(nullptr);
    stats.setIsolationType(kIsolationNoTran);
    stats.setTop(1);
    stats.setWhere("jobId = %d AND quadrelId = %d AND (%d = 0 OR archGrpCopyId = %d) AND status = %d"
                   " AND (%d = 1 OR (disabled & %d) = 0)",
                   jobId, quadrelId, copyId, copyId, kCopiedData, includeDisabled ? 1 : 0, kDisabledForRestore);
    const int rc = getOneRow(stats, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) {
        valid = false;
        return 0;
    }
    return rc;
}

}  // namespace amhx
