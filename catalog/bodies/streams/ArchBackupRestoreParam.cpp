// Body of the procedure archBackupRestoreParam: the data path parameters of a
// backup or restore stream of a subclient, always one row. What it chooses:
// - Storage policy: the one asked for, else the archive file's, else the
//   subclient's data policy. Copy: the one asked for, else the policy's
//   default copy; mode 1 (the copy look-up of a backup) stops once the copy is
//   known. o_errorCode 48 for an archive file id that names no file of the
//   deployment; 3 for an unknown subclient or policy, or a copy that is not
//   one of the policy's.
// - Dedup store (only for a copy with single instancing, dedupeFlags 0x40000):
//   the stream's store when the caller names one, else the subclient's store
//   on the copy (archSubclientCopyDDBMap), else the copy's only store. A backup
//   to a copy of several stores without the subclient's mapping gets
//   o_errorCode 360; a restore takes the copy's lowest store. The store's own
//   row gives its flags, smallest object, signature type and dedup factor.
// - Signatures are made on the client (o_SignatureModuleWhere 1) for a dedup
//   copy; the client-side cache is on with dedupeFlags 0x80000, its database
//   size is the copy's maxCacheDBSizeMB.
// - Pipe settings: the subclient's archPipeConfig row, else the defaults of a
//   new one (compress on the client, 2; one network agent; no throttle, -1).
// - Encryption: the client's and subclient's encryption properties; the
//   private key is in the form the client's restore access opens (1: the
//   user's pass-phrase, else the built-in one).
// - Host attribute: that of the client itself when it is its own media agent,
//   else that of the media agent of the copy's default data path.
// - Neither the catalogue's client releases nor its subclient properties say
//   which clients may compress after dedup or use the features behind 143 and
//   359, so those codes are never given; o_VSAEnabled, o_SigCacheBufferSizeKB
//   and o_extraFlags have no column and are 0.
#include <string>

#include "Db/Proc/archBackupRestoreParam.h"
#include "catalog/bodies/keys/EncryptionSettings.h"
#include "catalog/values/CopyFlags.h"
#include "catalog/values/KeyKinds.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchBackupRestoreParam_col;

enum Input { kJob, kApp, kGroup, kCopy, kLevel, kDataType, kOpType, kFile, kQuadrel, kClient, kStore, kMode, kOwnMA };

constexpr long long kInvalidPolicy = 3;
constexpr long long kNoSuchArchiveFile = 48;
constexpr long long kNoStoreMapping = 360;
constexpr long long kBackup = 4;
constexpr long long kCopyLookUp = 1;
using archmgr::catalog::values::kSingleInstancing;
constexpr long long kClientSideCache = 0x80000;
using archmgr::catalog::values::kUserPassPhrase;
constexpr long long kSignaturesOnClient = 1;

constexpr const char* kSubclientSql =
    "SELECT clientId, appTypeId, instance, backupSet, dataArchGrpID FROM APP_Application WHERE id = ?";
constexpr const char* kArchFileSql = "SELECT archGroupId FROM archFile WHERE id = ? AND quadrelId = ?";
constexpr const char* kPolicySql = "SELECT name, flags, defaultCopy, SIBlockSizeKB FROM archGroup WHERE id = ?";
constexpr const char* kCopySql =
    "SELECT archGroupId, flags, dedupeFlags, maxCacheDBSizeMB FROM archGroupCopy WHERE id = ?";
constexpr const char* kPipeConfigSql =
    "SELECT compressWhere, numNWAgents, NWWriteSpeed FROM archPipeConfig WHERE appNumber = ?";
constexpr const char* kMappedStoreSql =
    "SELECT SIDBStoreId FROM archSubclientCopyDDBMap WHERE appId = ? AND copyId = ?";
constexpr const char* kCopyStoresSql =
    "SELECT SIDBStoreId FROM archCopySIDBStore WHERE CopyId = ? ORDER BY SIDBStoreId LIMIT 2";
constexpr const char* kStoreSql =
    "SELECT flags, MinObjSizeKB, SignatureType, DedupFactor FROM IdxSIDBStore WHERE SIDBStoreId = ?";
constexpr const char* kOwnHostSql = "SELECT Attribute FROM MMHost WHERE ClientId = ?";
constexpr const char* kDataPathHostSql =
    "SELECT COALESCE(H.Attribute, 0) FROM MMDataPath D LEFT JOIN MMHost H ON H.ClientId = D.HostClientId"
    " WHERE D.CopyId = ? ORDER BY (D.Flag & 1) DESC, D.DataPathId LIMIT 1";

enum SubclientColumn { kSubClient, kSubAppType, kSubInstance, kSubBackupSet, kSubDataPolicy };
enum PolicyColumn { kPolicyName, kPolicyFlags, kPolicyDefaultCopy, kPolicyBlockSize };
enum CopyColumn { kCopyGroup, kCopyFlags, kCopyDedupe, kCopyCacheSize };
enum StoreColumn { kStoreFlags, kStoreMinObj, kStoreSignature, kStoreFactor };

DBRowValues emptyRow() {
    DBRowValues row(zkfam::ArchBackupRestoreParam_columnCount, DBValue(0LL));
    for (size_t text : {col::o_archGrpName, col::o_RSAPubKey, col::o_RSAPriKey, col::o_companyGUID})
        row[text] = std::string();
    return row;
}

// A one-row read that may find nothing: 0 with found set, or the database's error.
int readOptional(ProcCall& call, const char* sql, const std::vector<DBValue>& params, DBRowValues& row, bool& found) {
    const int rc = call.queryOne(sql, params, row);
    found = rc == DB_OK;
    return rc == DB_NO_DATA ? DB_OK : rc;
}

// Policy and copy of the stream, into out; o_errorCode set when there is no valid pair.
int resolvePolicyAndCopy(ProcCall& call, const DBRowValues& subclient, DBRowValues& out, DBRowValues& copy) {
    long long policy = call.intInput(kGroup);
    bool found = false;
    DBRowValues row;
    if (call.intInput(kFile) != 0) {
        if (int rc = readOptional(call, kArchFileSql, {call.input(kFile), call.input(kQuadrel)}, row, found)) return rc;
        if (!found) {
            out[col::o_errorCode] = kNoSuchArchiveFile;
            return DB_OK;
        }
        if (policy <= 0) policy = asInt64(row[0]);
    }
    if (policy <= 0) policy = asInt64(subclient[kSubDataPolicy]);
    if (int rc = readOptional(call, kPolicySql, {policy}, row, found)) return rc;
    if (!found) {
        out[col::o_errorCode] = kInvalidPolicy;
        return DB_OK;
    }
    out[col::o_archGrpId] = policy;
    out[col::o_archGrpName] = row[kPolicyName];
    out[col::o_archGrpFlags] = row[kPolicyFlags];
    out[col::o_SIBlockSizeKB] = row[kPolicyBlockSize];
    const long long copyId = call.intInput(kCopy) > 0 ? call.intInput(kCopy) : asInt64(row[kPolicyDefaultCopy]);
    if (int rc = readOptional(call, kCopySql, {copyId}, copy, found)) return rc;
    if (!found || asInt64(copy[kCopyGroup]) != policy) {
        out[col::o_errorCode] = kInvalidPolicy;
        return DB_OK;
    }
    out[col::o_archGrpCopyId] = copyId;
    out[col::o_archGrpCopyFlags] = copy[kCopyFlags];
    out[col::o_dedupeFlags] = copy[kCopyDedupe];
    return DB_OK;
}

// The dedup store of the stream: 0 with store set (0 when there is none), or the database's error.
int chooseStore(ProcCall& call, long long copyId, DBRowValues& out, long long& store) {
    store = call.intInput(kStore);
    if (store > 0) return DB_OK;
    DBRowValues row;
    bool found = false;
    if (int rc = readOptional(call, kMappedStoreSql, {call.input(kApp), copyId}, row, found)) return rc;
    if (found) {
        store = asInt64(row[0]);
        return DB_OK;
    }
    std::vector<DBRowValues> stores;
    if (int rc = call.query(kCopyStoresSql, {copyId}, stores)) return rc;
    if (stores.size() > 1 && call.intInput(kOpType) == kBackup) {
        out[col::o_errorCode] = kNoStoreMapping;
        return DB_OK;
    }
    store = stores.empty() ? 0 : asInt64(stores[0][0]);
    return DB_OK;
}

int fillDedup(ProcCall& call, const DBRowValues& copy, DBRowValues& out) {
    const long long dedupeFlags = asInt64(copy[kCopyDedupe]);
    out[col::o_SigCacheEnabled] = (dedupeFlags & kClientSideCache) ? 1LL : 0LL;
    out[col::o_SigCacheDBSizeMB] = copy[kCopyCacheSize];
    if (!(dedupeFlags & kSingleInstancing)) return DB_OK;
    long long store = 0;
    if (int rc = chooseStore(call, asInt64(out[col::o_archGrpCopyId]), out, store)) return rc;
    if (store <= 0) return DB_OK;
    out[col::o_SIDBStoreId] = store;
    out[col::o_SignatureModuleWhere] = kSignaturesOnClient;
    DBRowValues row;
    bool found = false;
    if (int rc = readOptional(call, kStoreSql, {store}, row, found); rc || !found) return rc;
    out[col::o_SIDBStoreFlags] = row[kStoreFlags];
    out[col::o_SIMinObjSizeKB] = row[kStoreMinObj];
    out[col::o_SignatureType] = row[kStoreSignature];
    out[col::o_DedupFactor] = row[kStoreFactor];
    return DB_OK;
}

int fillPipeAndHost(ProcCall& call, DBRowValues& out) {
    DBRowValues row;
    bool found = false;
    if (int rc = readOptional(call, kPipeConfigSql, {call.input(kApp)}, row, found)) return rc;
    out[col::o_compressWhere] = found ? row[0] : DBValue(2LL);
    out[col::o_numNWAgents] = found ? row[1] : DBValue(1LL);
    out[col::o_NWWriteSpeed] = found ? row[2] : DBValue(-1LL);
    const bool ownMediaAgent = call.intInput(kOwnMA) != 0;
    const char* hostSql = ownMediaAgent ? kOwnHostSql : kDataPathHostSql;
    const DBValue host = ownMediaAgent ? call.input(kClient) : out[col::o_archGrpCopyId];
    if (int rc = readOptional(call, hostSql, {host}, row, found)) return rc;
    if (found) out[col::o_MMHostAttribute] = row[0];
    return DB_OK;
}

int fillEncryption(ProcCall& call, const DBRowValues& subclient, DBRowValues& out) {
    ClientEncryption client;
    SubclientEncryption app;
    if (int rc = readClientEncryption(call, asInt64(subclient[kSubClient]), client)) return rc;
    if (int rc = readSubclientEncryption(call, call.intInput(kApp), app)) return rc;
    out[col::o_encryption] = static_cast<long long>(client.encryption);
    out[col::o_restoreAccess] = static_cast<long long>(client.restoreAccess);
    out[col::o_subclientEnc] = static_cast<long long>(app.mode);
    out[col::o_encType] = static_cast<long long>(app.encType);
    out[col::o_encKeyLen] = static_cast<long long>(app.keyLength);
    out[col::o_RSAPubKey] = client.publicKey;
    out[col::o_RSAPriKey] = client.restoreAccess == kUserPassPhrase ? client.privateKeyUPF : client.privateKeyBPF;
    out[col::o_companyId] = static_cast<long long>(client.companyId);
    return DB_OK;
}

int parameters(ProcCall& call, DBRowValues& out) {
    DBRowValues subclient, copy;
    bool found = false;
    if (int rc = readOptional(call, kSubclientSql, {call.input(kApp)}, subclient, found)) return rc;
    if (!found) {
        out[col::o_errorCode] = kInvalidPolicy;
        return DB_OK;
    }
    out[col::o_clientId] = subclient[kSubClient];
    out[col::o_appTypeId] = subclient[kSubAppType];
    out[col::o_instance] = subclient[kSubInstance];
    out[col::o_backupSet] = subclient[kSubBackupSet];
    out[col::o_appId] = call.input(kApp);
    if (int rc = resolvePolicyAndCopy(call, subclient, out, copy)) return rc;
    if (asInt64(out[col::o_errorCode]) != 0 || call.intInput(kMode) == kCopyLookUp) return DB_OK;
    if (int rc = fillDedup(call, copy, out)) return rc;
    if (asInt64(out[col::o_errorCode]) != 0) return DB_OK;
    if (int rc = fillPipeAndHost(call, out)) return rc;
    return fillEncryption(call, subclient, out);
}

int backupRestoreParamBody(ProcCall& call) {
    DBRowValues out = emptyRow();
    if (int rc = parameters(call, out)) return rc;
    call.yield(std::move(out));
    return DB_OK;
}

const ProcRegistrar registrar("archBackupRestoreParam", &backupRestoreParamBody,
                              {kSubclientSql, kArchFileSql, kPolicySql, kCopySql, kPipeConfigSql, kMappedStoreSql,
                               kCopyStoresSql, kStoreSql, kOwnHostSql, kDataPathHostSql, kClientPropertiesSql,
                               kSubclientPropertiesSql});

}  // namespace
}  // namespace archmgr::catalog
