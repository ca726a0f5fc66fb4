// Body of the procedure archSaveEncKey: a chunk handler's new data key of an
// archive file on a destination copy. The key becomes the archive file copy's
// key (the row is made when the copy has none yet, as archFileCopyCreate makes
// it) and, on a dedup copy, the key of the archive file in the store the
// reader writes to: the reader's destination stream names it, else the copy's
// own store.
//
// Inputs: archive file, deployment, copy, stream reader, job, encRSA, key
// type, key text, shared key id. Output: one row, errorCode 0 stored, -1 the
// copy is not in the catalogue, -2 a dedup copy without a store.
#include "catalog/values/CopyFlags.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kArchFileId, kQuadrelId, kArchCopyId, kStreamReaderId, kJobId, kEncRSA, kEncKeyType, kEncKey, kEncKeyId };

constexpr long long kNoCopy = -1;
constexpr long long kNoStore = -2;
using archmgr::catalog::values::kSingleInstancing;

constexpr const char* kCopySql = "SELECT SIDBStoreId, dedupeFlags FROM archGroupCopy WHERE id = ?";
constexpr const char* kReaderStoreSql =
    "SELECT destSIDBStoreId FROM ArchJobStreamStatus WHERE JobId = ? AND StreamReaderId = ? AND DestCopyId = ?";
constexpr const char* kCopyKeySql =
    "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, encRSA, encKeyType, encKey, encKeyId)"
    " VALUES (?, ?, ?, 1, ?, ?, ?, ?) ON CONFLICT (archFileId, quadrelId, archCopyId) DO UPDATE SET"
    " encRSA = excluded.encRSA, encKeyType = excluded.encKeyType, encKey = excluded.encKey,"
    " encKeyId = excluded.encKeyId";
constexpr const char* kStoreKeySql =
    "INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, encRSA, encKeyType, encKey,"
    " encKeyId) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (archFileId, quadrelId, archCopyId, SIDBStoreId)"
    " DO UPDATE SET encRSA = excluded.encRSA, encKeyType = excluded.encKeyType, encKey = excluded.encKey,"
    " encKeyId = excluded.encKeyId";

// The store the reader writes to on the copy: its destination stream's, else the copy's; 0 for none.
int storeOfReader(ProcCall& call, const DBRowValues& copy, long long& storeId) {
    DBRowValues reader;
    int rc = call.queryOne(kReaderStoreSql, {call.input(kJobId), call.input(kStreamReaderId), call.input(kArchCopyId)},
                           reader);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    storeId = rc == DB_OK && asInt64(reader[0]) > 0 ? asInt64(reader[0]) : asInt64(copy[0]);
    return DB_OK;
}

int archSaveEncKeyBody(ProcCall& call) {
    DBRowValues copy;
    int rc = call.queryOne(kCopySql, {call.input(kArchCopyId)}, copy);
    if (rc == DB_NO_DATA) {
        call.yield({kNoCopy});
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    long long storeId = 0;
    if ((rc = storeOfReader(call, copy, storeId)) != DB_OK) return rc;
    const bool dedupCopy = asInt64(copy[0]) > 0 || (asInt64(copy[1]) & kSingleInstancing) != 0;
    if (dedupCopy && storeId <= 0) {
        call.yield({kNoStore});
        return DB_OK;
    }
    const DBRowValues key{call.input(kEncRSA), call.input(kEncKeyType), call.input(kEncKey), call.input(kEncKeyId)};
    rc = call.exec(kCopyKeySql, {call.input(kArchFileId), call.input(kQuadrelId), call.input(kArchCopyId), key[0],
                                 key[1], key[2], key[3]});
    if (rc == DB_OK && dedupCopy)
        rc = call.exec(kStoreKeySql, {call.input(kArchFileId), call.input(kQuadrelId), call.input(kArchCopyId),
                                      DBValue(storeId), key[0], key[1], key[2], key[3]});
    if (rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archSaveEncKey", &archSaveEncKeyBody,
                              {kCopySql, kReaderStoreSql, kCopyKeySql, kStoreKeySql});

}  // namespace
}  // namespace archmgr::catalog
