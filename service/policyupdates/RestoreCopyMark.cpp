// The copy a restore job reads from, kept as an item of the job for the job
// manager.
#include "Db/Tbl/JMMisc.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

constexpr const char* kTag = "ArchiveManagerHX::setCopyIdUsedForRestore";
constexpr int kItemRestoreCopy = 84;

// Inserts or rewrites the job's item on tran: 0, or 2 after logging why.
int writeRestoreCopy(ArchiveManagerHX& hx, DBtran* tran, int jobId, int copyId) {
    JMMisc items(tran);
    items.setWhere("jobId = %d AND quadrelId = %d AND itemType = %d", jobId, kLocalDeployment, kItemRestoreCopy);
    int rc = getOneRow(&items, false, -1, 0);
    if (rc != DB_OK && rc != DB_NO_DATA) {
        hx.log().Error(kTag, "Failed to lookup JMMisc JId[%d] due to Err[%d, %s]", jobId, rc, items.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (rc == DB_NO_DATA) {
        JMMisc_t& item = *items.getDataPtr();
        item = JMMisc_t{};
        item.jobId = jobId;
        item.quadrelId = kLocalDeployment;
        item.itemType = kItemRestoreCopy;
        item.intData = copyId;
        rc = items.rowInsert(true);
        if (rc != DB_OK) {
            hx.log().DebugJob(kTag, jobId, "Failed to insert into JMMisc JId[%d] due to Err[%d, %s]", jobId, rc,
                              items.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
        return 0;
    }
    rc = items.rowUpdate("intData = %d", copyId);
    if (rc != DB_OK) {
        hx.log().DebugJob(kTag, jobId, "Failed to update JMMisc JId[%d] due to Err[%d, %s]", jobId, rc,
                          items.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}

}  // namespace

int ArchiveManagerHX::setCopyIdUsedForRestore(long long jobId, int copyId, DBtran* tran) {
    // A job too wide for its column has no item: never the item of its low half.
    const auto job = amhx::column32(static_cast<uint64_t>(jobId));
    if (!job) {
        log().DebugJob(kTag, jobId, "Job id [%lld] does not fit its column: no restore copy kept", jobId);
        return amhx::kStatusFailed;
    }
    if (tran) return writeRestoreCopy(*this, tran, *job, copyId);
    // The look-up and the write go together, so that two calls for one job
    // never leave two items.
    DBtran own;
    int rc = own.startTran();
    if (rc != DB_OK) {
        log().DebugJob(kTag, jobId, "Failed to lookup JMMisc JId[%lld] due to Err[%d, %s]", jobId, rc,
                       own.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (writeRestoreCopy(*this, &own, *job, copyId) != 0) {
        own.rollbackTran();
        return amhx::kStatusFailed;
    }
    rc = own.commitTran();
    if (rc != DB_OK) {
        log().DebugJob(kTag, jobId, "Failed to update JMMisc JId[%lld] due to Err[%d, %s]", jobId, rc,
                       own.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}
