/*
 * Reads one copy row for a dedup store, leaving the caller's record untouched when the read fails.
 */
#include "chunkhandlers/StoreCopy.h"

#include "Db/Tbl/archGroupCopy.h"
#include "platform/db/DBtable.h"

namespace chunkcopies {

int readStoreCopy(int storeId, ArchGroupCopy_t& copy, std::string& errorText) {
    ArchGroupCopy copies(nullptr);
    copies.setIsolationType(4);
    copies.setTop(1);
    copies.setWhere("id IN (SELECT CopyId FROM archCopySIDBStore WHERE SIDBStoreId = %d) AND (dedupeFlags & %d) = 0",
                    storeId, kNotAStoreCopyFlag);
    const int rc = getOneRow(&copies, false, -1, 0);
    if (rc != 0) {
        errorText = copies.getErrorStr(rc);
        return rc;
    }
    // The row belongs to the local table object, so it is copied out before that object goes at
    // return.
    copy = *copies.getDataPtr();
    return 0;
}

}  // namespace chunkcopies
