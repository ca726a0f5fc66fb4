// Body of the procedure archCopySIDBProp: the dedup and encryption properties
// of a copy, from the copy's row and its storage policy's. Columns that
// neither row keeps (the dedup store's own settings and the source side of a
// copy pipeline) are 0. A copy that does not exist gives no row.
#include <cstdint>

#include "Db/Proc/archCopySIDBProp.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchCopySIDBProp_col;

// Input: copy id (the dedup reference, job and resource inputs do not narrow the row).
constexpr const char* kCopySql =
    "SELECT COALESCE(G.flags, 0), C.flags, C.dedupeFlags, C.encType, C.encKeyLen, COALESCE(G.SIBlockSizeKB, 0),"
    " C.SIDBStoreId, C.extendedFlags FROM archGroupCopy C LEFT JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE C.id = ?";

enum CopyColumn { kGroupFlags, kCopyFlags, kDedupeFlags, kEncType, kEncKeyLen, kBlockSize, kStore, kExtended };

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
    // The copy keeps 64 flag bits; the column carries the low 32.
    const auto extended = static_cast<uint32_t>(static_cast<uint64_t>(asInt64(copy[kExtended])));
    out[col::o_extendedFlags] = static_cast<long long>(static_cast<int32_t>(extended));
    call.yield(std::move(out));
    return DB_OK;
}

const ProcRegistrar registrar("archCopySIDBProp", &copySIDBPropBody, {kCopySql});

}  // namespace
}  // namespace archmgr::catalog
