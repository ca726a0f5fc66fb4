// Body of the procedure archCopyEncryptionInfo: the RSA key pair that serves a
// policy copy, as stored under a master key, with its key provider.
//
// The pair of a copy that depends on a global policy is the pair of that
// policy's default copy (o_KeyCopyId). Such copies, snapshot copies (179) and
// copies of the disaster-recovery policy (type 2, 196) get no pair of their
// own: operations 1, 2 and 4 report them; the reads (0 and 3, which differ
// only for the caller) report 196 alone, which keeps data keys of such copies
// unwrapped. Operation 1 makes the copy's row exist with the provider it is to
// use (the named one, else the one already on the row, else the built-in
// provider 1) unless the copy has a pair already (172).
#include <algorithm>
#include <climits>

#include "Db/Proc/archCopyEncryptionInfo.h"
#include "catalog/bodies/keys/EncryptionSettings.h"
#include "catalog/values/CopyAnswers.h"
#include "catalog/values/KeyKinds.h"
#include "catalog/values/MasterKeyPairAnswers.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchCopyEncryptionInfo_col;

using archmgr::catalog::values::kBadCopy;
using archmgr::catalog::values::kSnapshotCopy;
using archmgr::catalog::values::kDisasterRecoveryCopy;
using archmgr::catalog::values::kGlobalPolicyDependentCopy;
using archmgr::catalog::values::kPairAlreadySet;
constexpr int kDisasterRecoveryPolicyType = 2;
using archmgr::catalog::values::kBuiltInProvider;
using archmgr::catalog::values::kCreatePair;

// The copy, whether it is a snapshot copy, its policy's type and the default
// copy of the global policy it depends on (null when none).
constexpr const char* kCopySql =
    "SELECT C.isSnapCopy, G.type, GG.defaultCopy FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " LEFT JOIN archCopyToGlobalPolicy GP ON GP.copyId = C.id LEFT JOIN archGroup GG ON GG.id = GP.globalPolicyId"
    " WHERE C.id = ?";
constexpr const char* kPairSql =
    "SELECT E.PubKey, E.PriKey, E.MasterKeyId, E.KeyProviderId, COALESCE(P.KeyProviderName, ''), E.EncType,"
    " LENGTH(E.PriKey), LENGTH(E.MasterKeyId), COALESCE(P.KeyProviderType, 0), E.LastValidatedTime,"
    " COALESCE(P.GUID, '') FROM ArchCopyEncProperties E LEFT JOIN ArchEncKeyProvider P"
    " ON P.KeyProviderId = E.KeyProviderId WHERE E.CopyId = ?";
constexpr const char* kSetProviderSql =
    "INSERT INTO ArchCopyEncProperties (CopyId, KeyProviderId) VALUES (?, ?)"
    " ON CONFLICT (CopyId) DO UPDATE SET KeyProviderId = excluded.KeyProviderId";

enum PairColumn {
    kPub, kPri, kMasterKey, kProvider, kProviderName, kEncType, kPriLen, kMasterLen, kType, kValidated, kGuid
};

DBRowValues emptyRow(long long status, long long keyCopyId) {
    DBRowValues row(zkfam::ArchCopyEncryptionInfo_columnCount, DBValue(0LL));
    for (size_t text : {col::o_RSAPubKey, col::o_RSAPriKey, col::o_MasterKeyId, col::o_KeyProviderName,
                        col::o_KeyProviderGUID})
        row[text] = std::string();
    row[col::o_errorCode] = status;
    row[col::o_KeyCopyId] = keyCopyId;
    return row;
}

int copyStatus(const DBRowValues& copy, long long operation) {
    const bool read = operation == 0 || operation == 3;
    if (asInt64(copy[1]) == kDisasterRecoveryPolicyType) return kDisasterRecoveryCopy;
    if (read) return 0;
    if (asInt64(copy[0]) != 0) return kSnapshotCopy;
    if (!isNull(copy[2])) return kGlobalPolicyDependentCopy;
    return 0;
}

// Operation 1: the copy's row with the provider it is to use, unless it has a pair.
int prepareNewPair(ProcCall& call, long long copyId, const std::string& providerName, int& status) {
    DBRowValues pair;
    int rc = call.queryOne(kPairSql, {copyId}, pair);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    const bool hasRow = rc == DB_OK;
    if (hasRow && asInt64(pair[kPriLen]) > 0) {
        status = kPairAlreadySet;
        return DB_OK;
    }
    long long current = hasRow && asInt64(pair[kProvider]) > 0 ? asInt64(pair[kProvider]) : kBuiltInProvider;
    long long provider = 0;
    rc = providerToUse(call, providerName, current, provider);
    if (rc == values::kInvalidProvider) {
        status = rc;
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    return call.exec(kSetProviderSql, {copyId, provider});
}

int copyEncryptionInfoBody(ProcCall& call) {
    const long long copyId = call.intInput(0), operation = call.intInput(1);
    const std::string providerName = call.textInput(2);
    DBRowValues copy;
    int rc = call.queryOne(kCopySql, {copyId}, copy);
    if (rc == DB_NO_DATA) {
        call.yield(emptyRow(kBadCopy, copyId));
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    int status = copyStatus(copy, operation);
    const long long keyCopyId = isNull(copy[2]) || asInt64(copy[2]) <= 0 ? copyId : asInt64(copy[2]);
    if (status == 0 && operation == kCreatePair && (rc = prepareNewPair(call, keyCopyId, providerName, status)))
        return rc;
    DBRowValues out = emptyRow(status, keyCopyId);
    if (status != 0 && status != kDisasterRecoveryCopy) {
        call.yield(std::move(out));
        return DB_OK;
    }
    DBRowValues pair;
    rc = call.queryOne(kPairSql, {keyCopyId}, pair);
    if (rc == DB_NO_DATA) {
        call.yield(std::move(out));
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    long long newProvider = 0;
    rc = providerToUse(call, operation == kCreatePair ? "" : providerName, asInt64(pair[kProvider]), newProvider);
    if (rc == values::kInvalidProvider) {
        if (status == 0) out[col::o_errorCode] = static_cast<long long>(rc);
    } else if (rc != DB_OK) {
        return rc;
    }
    const long long sinceValidation = zk::seams::nowSeconds() - asInt64(pair[kValidated]);
    out[col::o_RSAPubKey] = pair[kPub];
    out[col::o_RSAPriKey] = pair[kPri];
    out[col::o_MasterKeyId] = pair[kMasterKey];
    out[col::o_KeyProviderId] = pair[kProvider];
    out[col::o_KeyProviderName] = pair[kProviderName];
    out[col::o_NewKeyProviderId] = newProvider;
    out[col::o_EncType] = pair[kEncType];
    out[col::o_PriKeyLen] = pair[kPriLen];
    out[col::o_MasterKeyLen] = pair[kMasterLen];
    out[col::o_KeyProviderType] = pair[kType];
    out[col::o_LastValidation] = std::clamp(sinceValidation, 0LL, static_cast<long long>(INT_MAX));
    out[col::o_KeyProviderGUID] = pair[kGuid];
    call.yield(std::move(out));
    return DB_OK;
}

const ProcRegistrar registrar("archCopyEncryptionInfo", &copyEncryptionInfoBody,
                              {kCopySql, kPairSql, kSetProviderSql, kProviderByNameSql});

}  // namespace
}  // namespace archmgr::catalog
