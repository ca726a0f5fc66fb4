// Body of the procedure archCopySIDBProp: the dedup and encryption properties
// of a copy, from the copy's row, its storage policy's, its dedup store's and
// those of the copy it copies from (its source copy, the source side of a copy
// pipeline). A copy without a store or without a source copy gets 0 for their
// columns; a copy that does not exist gives no row. The dedup reference, job
// and resource inputs do not narrow the row: the catalogue keeps one store per
// copy, not one per stream. The signature cache buffer has no column and is 0.
#include <cstdint>

#include "Db/Proc/archCopySIDBProp.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchCopySIDBProp_col;

// Input: copy id.
constexpr const char* kCopySql =
    "SELECT COALESCE(G.flags, 0), C.flags, C.dedupeFlags, C.encType, C.encKeyLen, COALESCE(G.SIBlockSizeKB, 0),"
    " C.SIDBStoreId, C.extendedFlags, C.maxCacheDBSizeMB, COALESCE(S.MinObjSizeKB, 0),"
    " COALESCE(S.SignatureType, 0), COALESCE(S.flags, 0), COALESCE(S.DedupFactor, 0), COALESCE(R.encType, 0),"
    " COALESCE(R.SIDBStoreId, 0), COALESCE(R.extendedFlags, 0)"
    " FROM archGroupCopy C LEFT JOIN archGroup G ON G.id = C.archGroupId"
    " LEFT JOIN IdxSIDBStore S ON S.SIDBStoreId = C.SIDBStoreId AND C.SIDBStoreId > 0"
    " LEFT JOIN archGroupCopy R ON R.id = C.sourceCopyId AND C.sourceCopyId > 0 AND R.id <> C.id"
    " WHERE C.id = ?";

enum CopyColumn {
    kGroupFlags,
    kCopyFlags,
    kDedupeFlags,
    kEncType,
    kEncKeyLen,
    kBlockSize,
    kStore,
    kExtended,
    kCacheSize,
    kStoreMinObj,
    kStoreSignature,
    kStoreFlags,
    kStoreFactor,
    kSourceEncType,
    kSourceStore,
    kSourceExtended
};

// The columns are 32 bits wide: 64-bit values (flags, sizes) keep their low 32 bits.
DBValue low32(const DBValue& value) {
    const auto bits = static_cast<uint32_t>(static_cast<uint64_t>(asInt64(value)));
    return DBValue(static_cast<long long>(static_cast<int32_t>(bits)));
}

int copySIDBPropBody(ProcCall& call) {
    DBRowValues copy;
    const int rc = call.queryOne(kCopySql, {call.input(0)}, copy);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    DBRowValues out(zkfam::ArchCopySIDBProp_columnCount, DBValue(0LL));
    out[col::o_archGrpFlags] = copy[kGroupFlags];
    out[col::o_copyFlags] = copy[kCopyFlags];
    out[col::o_dedupeFlags] = copy[kDedupeFlags];
    out[col::o_encType] = copy[kEncType];
    out[col::o_encKeyLen] = copy[kEncKeyLen];
    out[col::o_SIBlockSizeKB] = copy[kBlockSize];
    out[col::o_SIDBStoreId] = copy[kStore];
    out[col::o_SIMinObjSizeKB] = low32(copy[kStoreMinObj]);
    out[col::o_SignatureType] = copy[kStoreSignature];
    out[col::o_SIDBStoreFlags] = copy[kStoreFlags];
    out[col::o_srcEncType] = copy[kSourceEncType];
    out[col::o_srcSIDBStoreId] = copy[kSourceStore];
    out[col::o_sigCacheDBSizeMB] = copy[kCacheSize];
    out[col::o_extendedFlags] = low32(copy[kExtended]);
    out[col::o_srcExtendedFlags] = low32(copy[kSourceExtended]);
    out[col::o_DedupFactor] = copy[kStoreFactor];
    call.yield(std::move(out));
    return DB_OK;
}

const ProcRegistrar registrar("archCopySIDBProp", &copySIDBPropBody, {kCopySql});

}  // namespace
}  // namespace archmgr::catalog
