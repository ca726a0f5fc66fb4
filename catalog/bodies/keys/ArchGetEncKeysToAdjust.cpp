// Body of the procedure archGetEncKeysToAdjust: the data keys that secondary
// copies (copies with a source copy) still hold wrapped under their source
// copy's RSA key (encRSA bit 0x4), with the copy's source copy, the copy
// whose key pair serves it (the default copy of the global policy it depends
// on, else itself) and its dedup store. Mode 2 gives the archive file copies
// not yet re-keyed (flag 0x1000 clear); every other mode the keys in the
// copies' dedup stores. Both search, copy by copy (CROSS JOIN keeps the
// copies outer), the partial indexes of such keys, which hold only those that
// wait; never the whole table in key order.
#include "Db/Proc/archGetEncKeysToAdjust.h"
#include "catalog/values/EncKeysToAdjust.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

using archmgr::catalog::values::kArchiveFileCopies;

constexpr const char* kArchFileCopiesSql =
    "SELECT K.archFileId, K.quadrelId, K.encRSA, K.encKey, C.sourceCopyId, K.archCopyId,"
    " COALESCE(GG.defaultCopy, C.id), C.SIDBStoreId FROM archGroupCopy C"
    " CROSS JOIN archFileCopy K ON K.archCopyId = C.id AND (K.encRSA & 4) <> 0 AND (K.flags & 4096) = 0"
    " LEFT JOIN archCopyToGlobalPolicy GP ON GP.copyId = C.id LEFT JOIN archGroup GG ON GG.id = GP.globalPolicyId"
    " WHERE C.sourceCopyId > 0 ORDER BY K.archFileId, K.quadrelId, K.archCopyId";
constexpr const char* kStoreKeysSql =
    "SELECT K.archFileId, K.quadrelId, K.encRSA, K.encKey, C.sourceCopyId, K.archCopyId,"
    " COALESCE(GG.defaultCopy, C.id), K.SIDBStoreId FROM archGroupCopy C"
    " CROSS JOIN archFileSIDBKeys K ON K.archCopyId = C.id AND (K.encRSA & 4) <> 0"
    " LEFT JOIN archCopyToGlobalPolicy GP ON GP.copyId = C.id LEFT JOIN archGroup GG ON GG.id = GP.globalPolicyId"
    " WHERE C.sourceCopyId > 0 ORDER BY K.archFileId, K.quadrelId, K.archCopyId, K.SIDBStoreId";

// Input: the mode.
int getEncKeysToAdjustBody(ProcCall& call) {
    std::vector<DBRowValues> rows;
    const char* sql = call.intInput(0) == kArchiveFileCopies ? kArchFileCopiesSql : kStoreKeysSql;
    if (int rc = call.query(sql, {}, rows)) return rc;
    static_assert(zkfam::ArchGetEncKeysToAdjust_columnCount == 8);
    for (DBRowValues& row : rows) call.yield(std::move(row));
    return DB_OK;
}

const ProcRegistrar getEncKeysToAdjust("archGetEncKeysToAdjust", &getEncKeysToAdjustBody,
                                       {kArchFileCopiesSql, kStoreKeysSql});

}  // namespace
}  // namespace archmgr::catalog
