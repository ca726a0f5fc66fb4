// Which copy a restore job read from, and whether a job's data on a copy is
// marked unusable for restore.
#include "Db/Tbl/JMMisc.h"
#include "Db/Tbl/archChunkMapping.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"

namespace {
// The job's miscellaneous record that notes the copy its restore used.
constexpr int kRestoreCopyItem = 84;
// A chunk mapping whose data on the copy a restore cannot use.
constexpr int kNotRestorable = 0x2000;
}  // namespace

int ArchiveManagerHX::getCopyIdUsedForRestore(long long jobId, int& copyId, DBtran* tran) {
    JMMisc misc(tran);
    misc.setIsolationType(4);
    misc.setWhere("jobId = %lld AND quadrelId = %d AND itemType = %d", amhx::idValue(static_cast<uint64_t>(jobId)),
                  kLocalDeployment, kRestoreCopyItem);
    const int rc = getOneRow(misc, false, -1, 0);
    if (rc == zk::db::DB_OK) copyId = misc.getDataPtr()->intData;
    if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return 0;
    log().Error("ArMgrHX::getCopyForRestore", "Failed to lookup JMMisc JId[%lld] due to Err[%d, %s]", jobId, rc,
                misc.getErrorStr(rc));
    return -1;
}

int ArchiveManagerHX::isJobDataValidForRestore(long long jobId, int quadrelId, int copyId, bool& valid,
                                               DBtran* tran) {
    valid = true;
    ArchChunkMapping chunks(tran);
    chunks.setIsolationType(4);
    chunks.setTop(1);
    chunks.setWhere("jobid = %lld AND quadrelId = %d AND archCopyId = %d\t\t\tAND ((flags & %d) > 0)",
                    amhx::idValue(static_cast<uint64_t>(jobId)), quadrelId, copyId, kNotRestorable);
    const int rc = getOneRow(chunks, false, -1, 0);
    if (rc == zk::db::DB_OK) valid = false;
    return rc;
}
