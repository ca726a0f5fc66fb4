// Body of the procedure archFileEncryptionInfo: one archive file copy with its
// stored data key and the encryption settings of its client and subclient.
// A copy that does not exist gives a row of zeros and empty texts (o_jobId 0,
// o_AFC_flags 0: not found). o_rsaPriKey is the client's private key in the
// form its disaster-recovery tool access hands out: mode 0 the form under the
// built-in pass-phrase, 1 the form under the user's, any other none. A key
// kept under a shared key id (o_encKeyId above 0, no key text of the copy's
// own) is read from the shared key store ArchEncKeys with its encRSA and key
// type; a shared key id that names no entry fails the call rather than
// answering as if the copy had no key.
#include <string>

#include "Db/Proc/archFileEncryptionInfo.h"
#include "catalog/bodies/keys/EncryptionSettings.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchFileEncryptionInfo_col;

// Inputs: archive file, deployment, copy.
constexpr const char* kFileCopySql =
    "SELECT F.name, F.archGroupId, F.objName1, F.flags, F.fileType, F.cTime, F.jobId, F.backupLevel, F.isValid,"
    " F.appId, COALESCE(A.clientId, 0), COALESCE(A.appTypeId, 0), FC.flags, FC.encRSA, FC.encKeyType, FC.encKey,"
    " COALESCE(C.SIDBStoreId, 0), FC.encKeyId FROM archFileCopy FC"
    " JOIN archFile F ON F.id = FC.archFileId AND F.quadrelId = FC.quadrelId"
    " LEFT JOIN APP_Application A ON A.id = F.appId LEFT JOIN archGroupCopy C ON C.id = FC.archCopyId"
    " WHERE FC.archFileId = ? AND FC.quadrelId = ? AND FC.archCopyId = ?";

enum FileCopyColumn {
    kName, kGroup, kObjName, kFlags, kFileType, kCTime, kJob, kLevel, kValid, kApp, kClient, kAppType, kCopyFlags,
    kEncRSA, kEncKeyType, kEncKey, kStore, kEncKeyId
};

// The file copy's columns in the output row.
constexpr struct {
    FileCopyColumn from;
    size_t to;
} kCopied[] = {
    {kName, col::o_name}, {kGroup, col::o_archGroupId}, {kObjName, col::o_objName1}, {kFlags, col::o_flags},
    {kFileType, col::o_fileType}, {kCTime, col::o_cTime}, {kJob, col::o_jobId}, {kLevel, col::o_backupLevel},
    {kValid, col::o_isValid}, {kApp, col::o_appId}, {kClient, col::o_clientId}, {kAppType, col::o_appTypeId},
    {kCopyFlags, col::o_AFC_flags}, {kEncRSA, col::o_encRSA}, {kEncKeyType, col::o_encKeyType},
    {kEncKey, col::o_encKey}, {kStore, col::o_SIDBStoreId}, {kEncKeyId, col::o_encKeyId},
};

constexpr int kDrToolBuiltInForm = 0;
constexpr int kDrToolUserForm = 1;

DBRowValues emptyRow() {
    DBRowValues row(zkfam::ArchFileEncryptionInfo_columnCount, DBValue(0LL));
    for (size_t text : {col::o_name, col::o_objName1, col::o_encKey, col::o_rsaPriKey, col::o_companyGUID})
        row[text] = std::string();
    return row;
}

int fileEncryptionInfoBody(ProcCall& call) {
    DBRowValues fileCopy;
    int rc = call.queryOne(kFileCopySql, {call.input(0), call.input(1), call.input(2)}, fileCopy);
    DBRowValues out = emptyRow();
    if (rc == DB_NO_DATA) {
        call.yield(std::move(out));
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    if ((rc = readSharedKey(call, fileCopy[kEncKeyId], fileCopy[kEncRSA], fileCopy[kEncKeyType], fileCopy[kEncKey])))
        return rc;
    for (const auto& c : kCopied) out[c.to] = fileCopy[c.from];
    ClientEncryption client;
    SubclientEncryption app;
    if ((rc = readClientEncryption(call, asInt64(fileCopy[kClient]), client))) return rc;
    if ((rc = readSubclientEncryption(call, asInt64(fileCopy[kApp]), app))) return rc;
    out[col::o_clientEnc] = static_cast<long long>(client.encryption);
    out[col::o_restoreAccess] = static_cast<long long>(client.restoreAccess);
    out[col::o_drToolAccess] = static_cast<long long>(client.drToolAccess);
    out[col::o_subclientEnc] = static_cast<long long>(app.mode);
    out[col::o_rsaPriKey] = client.drToolAccess == kDrToolBuiltInForm ? client.privateKeyBPF
                            : client.drToolAccess == kDrToolUserForm  ? client.privateKeyUPF
                                                                      : std::string();
    out[col::o_appEncType] = static_cast<long long>(app.encType);
    out[col::o_appEncKeyLen] = static_cast<long long>(app.keyLength);
    out[col::o_companyId] = static_cast<long long>(client.companyId);
    call.yield(std::move(out));
    return DB_OK;
}

const ProcRegistrar registrar("archFileEncryptionInfo", &fileEncryptionInfoBody,
                              {kFileCopySql, kSharedKeySql, kClientPropertiesSql, kSubclientPropertiesSql});

}  // namespace
}  // namespace archmgr::catalog
