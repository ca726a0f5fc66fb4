#include "chunkhandlers/base/StoreCopy.h"

#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

namespace amhx::chunkhandlers {

bool readStoreCopy(int storeId, ArchGroupCopy_t& copy, EvDebug* log, const std::string& tag, int jobId) {
    ArchGroupCopy copies(nullptr);
    copies.setIsolationType(4);
    copies.setTop(1);
    copies.setWhere("id IN (SELECT CopyId FROM archCopySIDBStore WHERE SIDBStoreId = %d) AND (dedupeFlags & %d) = 0",
                    storeId, kNotAStoreCopyFlag);
    const int rc = getOneRow(&copies, false, -1, 0);
    if (rc != 0) {
        log->DebugJob(tag.c_str(), jobId, "%s", copies.getErrorStr(rc));
        return false;
    }
    copy = *copies.getDataPtr();
    return true;
}

std::optional<int> storeOption(long long storeId, EvDebug* log, const std::string& tag, int jobId) {
    const auto store = amhx::column32(static_cast<uint64_t>(storeId));
    if (!store) log->DebugJob(tag.c_str(), jobId, "Dedup store [%lld] does not fit its column", storeId);
    return store;
}

}  // namespace amhx::chunkhandlers
