// The outcome of a silo archiving job on the dedup stores of the copy that it
// archived.
#include "Db/Tbl/IdxSIDBStore.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/policyupdates/DDBStoreRecords.h"

namespace {
constexpr const char* kTag = "ArMgrHX::updateDDBArchiveStatus";
}  // namespace

// A copy none of whose stores the job archived is a failure.
int ArchiveManagerHX::updateDDBArchiveStatus(UpdateDDBArchiveStatusArgs_t* args) {
    IdxSIDBStore stores(nullptr);
    stores.setWhere("SIDBStoreId IN (SELECT SIDBStoreId FROM archCopySIDBStore WHERE CopyId = %d) AND SIDBSiloJobId = %d",
                    args->copyId, args->jobId);
    const int rc = stores.rowUpdate("SIDBSiloedTime = %d, SIDBSiloStatus = %d", args->siloedTime, args->siloStatus);
    if (rc == zk::db::DB_OK) return 0;
    log().DebugJob(kTag, args->jobId, "Encountered a DB error for copy [%d]: %s", args->copyId, stores.getErrorStr(rc));
    return amhx::kStatusFailed;
}
