// Body of the procedure archFileCopyCreate: an archive file recorded on a
// secondary copy of its storage policy. The new copy row (and, for a copy that
// writes to a dedup store, its key row there) takes the data key as the
// policy's default copy holds it; the caller wraps it again for the new copy
// when it lies under a key of the source side. An existing row is kept, so a
// creation asked again finds its row in place.
//
// Inputs: archive file, deployment, copy, and three options that no caller
// sets yet (accepted, not read). Output: one row, retVal -1 for the default
// copy itself (nothing written), else 0 with the default copy's key (encRSA,
// key type, key text, shared key id), the client's private key in its
// built-in pass-phrase form, the copy's dedup store, the default copy, the
// archive file's job and client. No row when the archive file or the copy is
// not in the catalogue.
#include "catalog/values/ArchFileCopyCreateAnswers.h"
#include "catalog/values/KeyKinds.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kArchFileId, kQuadrelId, kArchCopyId };

using archmgr::catalog::values::kRefusedAsDefaultCopy;
using archmgr::catalog::values::kEncRSAClient;

constexpr const char* kFileSql =
    "SELECT COALESCE(g.defaultCopy, 0), f.jobId, COALESCE(a.clientId, 0) FROM archFile f"
    " LEFT JOIN archGroup g ON g.id = f.archGroupId LEFT JOIN APP_Application a ON a.id = f.appId"
    " WHERE f.id = ? AND f.quadrelId = ?";
constexpr const char* kCopySql = "SELECT SIDBStoreId FROM archGroupCopy WHERE id = ?";
constexpr const char* kSourceKeySql =
    "SELECT encRSA, encKeyType, encKey, encKeyId FROM archFileCopy"
    " WHERE archFileId = ? AND quadrelId = ? AND archCopyId = ?";
constexpr const char* kInsertCopySql =
    "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, encRSA, encKeyType, encKey, encKeyId)"
    " VALUES (?, ?, ?, 1, ?, ?, ?, ?) ON CONFLICT (archFileId, quadrelId, archCopyId) DO NOTHING";
constexpr const char* kInsertStoreKeySql =
    "INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, encRSA, encKeyType, encKey,"
    " encKeyId) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (archFileId, quadrelId, archCopyId, SIDBStoreId) DO NOTHING";
constexpr const char* kClientKeySql =
    "SELECT attrVal FROM APP_ClientProp WHERE componentNameId = ? AND attrName = 'RSA Private Key BPF'"
    " AND modified = 0 ORDER BY id LIMIT 1";

// The key columns of the default copy's row, or a row without key.
int readSourceKey(ProcCall& call, const DBValue& defaultCopy, DBRowValues& key) {
    int rc = call.queryOne(kSourceKeySql, {call.input(kArchFileId), call.input(kQuadrelId), defaultCopy}, key);
    if (rc == DB_NO_DATA) key = {DBValue(0LL), DBValue(0LL), DBValue(std::string()), DBValue(0LL)};
    return rc == DB_NO_DATA ? DB_OK : rc;
}

int archFileCopyCreateBody(ProcCall& call) {
    DBRowValues file, copy, key, clientKey;
    int rc = call.queryOne(kFileSql, {call.input(kArchFileId), call.input(kQuadrelId)}, file);
    if (rc != DB_OK) return rc == DB_NO_DATA ? DB_OK : rc;
    const DBValue& defaultCopy = file[0];
    if (asInt64(defaultCopy) == call.intInput(kArchCopyId)) {
        call.yield({kRefusedAsDefaultCopy, 0LL, 0LL, std::string(), std::string(), 0LL, defaultCopy, file[1], 0LL,
                    file[2]});
        return DB_OK;
    }
    if ((rc = call.queryOne(kCopySql, {call.input(kArchCopyId)}, copy)) != DB_OK) return rc == DB_NO_DATA ? DB_OK : rc;
    if ((rc = readSourceKey(call, defaultCopy, key)) != DB_OK) return rc;
    const DBValue &encRSA = key[0], &encKeyType = key[1], &encKey = key[2], &encKeyId = key[3];
    rc = call.exec(kInsertCopySql, {call.input(kArchFileId), call.input(kQuadrelId), call.input(kArchCopyId), encRSA,
                                    encKeyType, encKey, encKeyId});
    if (rc != DB_OK) return rc;
    const DBValue& storeId = copy[0];
    if (asInt64(storeId) > 0) {
        rc = call.exec(kInsertStoreKeySql, {call.input(kArchFileId), call.input(kQuadrelId), call.input(kArchCopyId),
                                            storeId, encRSA, encKeyType, encKey, encKeyId});
        if (rc != DB_OK) return rc;
    }
    if (asInt64(encRSA) & kEncRSAClient) {
        rc = call.queryOne(kClientKeySql, {file[2]}, clientKey);
        if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    }
    call.yield({0LL, encRSA, encKeyType, encKey, clientKey.empty() ? DBValue(std::string()) : clientKey[0], storeId,
                defaultCopy, file[1], encKeyId, file[2]});
    return DB_OK;
}

const ProcRegistrar registrar("archFileCopyCreate", &archFileCopyCreateBody,
                              {kFileSql, kCopySql, kSourceKeySql, kInsertCopySql, kInsertStoreKeySql, kClientKeySql});

}  // namespace
}  // namespace archmgr::catalog
