// Body of the cursor archFileEncKeyCursor (the procedure archFileEncKey of the
// catalogue): the stored keys of a list of archive files on one deployment and
// copy, one row per listed archive file that has a copy there, in list order.
// Each row carries what opens the key: the copy that holds the RSA pair its
// copy wraps with (keyCopyId, the default copy of the global policy the copy
// depends on, else the copy itself) and the client's restore-access mode and
// private key under the built-in pass-phrase. A key kept in the shared key
// store is read from there.
//
// The list comes as the text "SELECT 11 UNION ALL SELECT 12 ..." that callers
// build from their ids. It is parsed, never run: a text of any other form is
// refused (3004), so it can only ever name archive file ids.
#include <map>
#include <string>
#include <vector>

#include "Db/Cursor/archFileEncKeyCursor.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/bodies/keys/EncryptionSettings.h"
#include "catalog/bodies/rows/RowListRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchFileEncKeyCursor_col;

// Input: copy.
constexpr const char* kKeyCopySql =
    "SELECT GG.defaultCopy FROM archCopyToGlobalPolicy GP JOIN archGroup GG ON GG.id = GP.globalPolicyId"
    " WHERE GP.copyId = ?";
// Inputs: archive file, deployment, copy.
constexpr const char* kFileCopySql =
    "SELECT FC.encRSA, FC.encKeyType, FC.encKey, FC.encKeyId, COALESCE(A.clientId, 0) FROM archFileCopy FC"
    " JOIN archFile F ON F.id = FC.archFileId AND F.quadrelId = FC.quadrelId"
    " LEFT JOIN APP_Application A ON A.id = F.appId"
    " WHERE FC.archFileId = ? AND FC.quadrelId = ? AND FC.archCopyId = ?";

enum FileCopyColumn { kEncRSA, kEncKeyType, kEncKey, kEncKeyId, kClient };

// The list's rows are single ids joined by this.
constexpr const char* kIdSeparator = " UNION ALL ";

int keyCopyOf(ProcCall& call, long long copyId, long long& keyCopyId) {
    DBRowValues row;
    const int rc = call.queryOne(kKeyCopySql, {copyId}, row);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    keyCopyId = rc == DB_OK && asInt64(row[0]) > 0 ? asInt64(row[0]) : copyId;
    return DB_OK;
}

int archFileEncKeyBody(ProcCall& call) {
    const auto ids = parseRowList(call.textInput(0), kIdSeparator, 1);
    if (!ids) {
        call.setError("archFileEncKeyCursor: the archive file list is not a list of integer ids");
        return DB_UNSAFE_TEXT;
    }
    const DBValue& quadrelId = call.input(1);
    long long keyCopyId = 0;
    if (int rc = keyCopyOf(call, call.intInput(2), keyCopyId)) return rc;
    std::map<long long, ClientEncryption> clients;
    for (const std::vector<long long>& row : *ids) {
        const auto fitted = amhx::column32(row[0]);
        if (!fitted) continue;  // names no archive file
        const long long id = *fitted;  // as the id column holds it
        DBRowValues fileCopy;
        int rc = call.queryOne(kFileCopySql, {id, quadrelId, call.input(2)}, fileCopy);
        if (rc == DB_NO_DATA) continue;
        if (rc != DB_OK) return rc;
        if ((rc = readSharedKey(call, fileCopy[kEncKeyId], fileCopy[kEncRSA], fileCopy[kEncKeyType], fileCopy[kEncKey])))
            return rc;
        const long long clientId = asInt64(fileCopy[kClient]);
        auto client = clients.find(clientId);
        if (client == clients.end()) {
            client = clients.emplace(clientId, ClientEncryption()).first;
            if ((rc = readClientEncryption(call, clientId, client->second))) return rc;
        }
        DBRowValues out(zkfam::ArchFileEncKeyCursor_columnCount);
        out[col::archFileId] = id;
        out[col::encRSA] = fileCopy[kEncRSA];
        out[col::encKeyType] = fileCopy[kEncKeyType];
        out[col::encKey] = fileCopy[kEncKey];
        out[col::encKeyId] = fileCopy[kEncKeyId];
        out[col::restoreAccess] = static_cast<long long>(client->second.restoreAccess);
        out[col::rsaPriKey] = client->second.privateKeyBPF;
        out[col::keyCopyId] = keyCopyId;
        call.yield(std::move(out));
    }
    return DB_OK;
}

const ProcRegistrar registrar("archFileEncKeyCursor", &archFileEncKeyBody,
                              {kKeyCopySql, kFileCopySql, kSharedKeySql, kClientPropertiesSql});

}  // namespace
}  // namespace archmgr::catalog
