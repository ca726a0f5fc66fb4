// Network-only keys: they protect only the transfer of data that is stored
// without a key. One key per archive file copy is kept in the backup-key
// cache, so that every request of the process for that copy gets the same key
// until it is forgotten; a copy whose key the user's pass-phrase protects gets
// the dummy key.
#include <cstdlib>
#include <string>

#include "Db/Proc/archCopySIDBProp.h"
#include "Db/Tbl/archFileCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/KeyKinds.h"
#include "frame/records/Status.h"
#include "keys/datakeys/DataKeyTransfer.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBResult.h"

namespace {

constexpr const char* kTag = "AMEncryption::getNetworkOnlyEncryptionKey";
constexpr const char* kTag110 = "AMEncryption::getNetworkOnlyEncryptionKey110";
using amhx::kIsolationNoTran;

// The archive file copy when its key is wrapped under the client's public key
// and the client's restore access needs the user's pass-phrase.
constexpr const char* kUserKeyCopyFilter =
    "archFileId = %d AND quadrelId = %d AND archCopyId = %d AND (encRSA & %d) = %d"
    "\t\t\tAND EXISTS\t\t\t("
    "\t\t\t\tSELECT 1 FROM archFile AF, APP_Application App, APP_ClientProp CP"
    "\t\t\t\tWHERE\tAF.id = archFileCopy.archFileId"
    "\t\t\t\tAND AF.quadrelId = archFileCopy.quadrelId"
    "\t\t\t\tAND AF.appId = App.id"
    "\t\t\t\tAND App.clientId = CP.componentNameId"
    "\t\t\t\tAND CP.attrName = 'Restore Access'"
    "\t\t\t\tAND CP.attrVal = '%d'"
    "\t\t\t\tAND CP.modified = 0"
    "\t\t\t)";
constexpr int kClientWrap = 0x1;
using archmgr::catalog::values::kUserPassPhrase;

// Entry i of a reply for a network-only key: 0, amhx::kStatusKeyFailed or amhx::kStatusOutOfMemory.
int fillEntry(ZKA_AfileEncKey_t& entry, uint64_t archFileId, const AMEncryptionKey_t& key,
              const std::string& password) {
    entry.archFileId = archFileId;
    entry.encKey = amhx::keys::transferText(key.key, password);
    entry.encType = key.encType;
    entry.keyLen = key.keyLen;
    return entry.encKey ? 0 : amhx::kStatusOutOfMemory;
}

int fillEntry(ZKA_EncKeyAFiles_t& entry, uint64_t archFileId, const AMEncryptionKey_t& key,
              const std::string& password) {
    entry.encKey = amhx::keys::transferText(key.key, password);
    entry.encType = key.encType;
    entry.keyLen = key.keyLen;
    entry.encKeyId = static_cast<uint64_t>(key.encKeyId);
    entry.archFileIds = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t)));
    if (!entry.encKey || !entry.archFileIds) return amhx::kStatusOutOfMemory;
    entry.archFileIds[0] = archFileId;
    entry.numArchFiles = 1;
    return 0;
}

}  // namespace

int AMEncryption::getNetworkOnlyEncryptionKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        if (getBackupEncKey(jobId, key, out, true) == 0) return 0;
    }
    AMEncryptionKey_t made;
    ArchFileCopy copy(nullptr);
    copy.setIsolationType(kIsolationNoTran);
    copy.setWhere(kUserKeyCopyFilter, key.archFileId, key.quadrelId, key.archCopyId, kClientWrap, kClientWrap,
                  kUserPassPhrase);
    const int rc = getOneRow(&copy, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        log.write(kTag,
                  "Key is protected with user pass phrase hence sending dummy key for archFileId [%d] quadrelId [%d] "
                  "copyId [%d].",
                  key.archFileId, key.quadrelId, key.archCopyId);
        made.key = amhx::keys::dummyDataKey();
        EncKeyTypeToEncTypeAndKeyLen(copy.getDataPtr()->encKeyType, made.encType, made.keyLen);
    } else if (rc != zk::db::DB_NO_DATA) {
        log.write(kTag, "Error: Failed to get archFileCopy info from database. ErrorCode [%d].", rc);
        return -1;
    } else {
        ArchCopySIDBProp props(nullptr);
        props.setIsolationType(kIsolationNoTran);
        props.setValues(key.archCopyId, 0, 0, 0);
        if (int propsRc = getOneRow(&props, false, -1, 0); propsRc != zk::db::DB_OK) {
            log.write(kTag, "Error occurred while fetching the copyProperties for copy[%d] err[%d]", key.archCopyId,
                      propsRc);
            return -1;
        }
        made.encType = props.getDataPtr()->o_encType;
        made.keyLen = props.getDataPtr()->o_encKeyLen;
        try {
            if (made.keyLen / 8 > 0) made.key = Zkc::getRand(static_cast<size_t>(made.keyLen / 8));
        } catch (const ZkException& e) {
            log.write(kTag, "Error occurred [%s]", e.getMessage().c_str());
            return -1;
        }
    }
    out = made;
    if (made.key.empty()) return 0;  // a copy without encryption: nothing to keep
    // Another request may have made the copy's key meanwhile: that one stands.
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    if (getBackupEncKey(jobId, key, out, true) != 0) rememberBackupEncKey(key, made);
    return 0;
}

namespace {

// Both list forms: each listed archive file's network-only key into its entry.
template <class Request, class Reply>
int networkOnlyList(AMEncryption& enc, KeyLog& log, const char* tag, Request& request, Reply& reply) {
    std::string password;
    if (!amhx::keys::listPassword(enc, log, tag, request.clientName, &reply, password)) return amhx::kStatusFailed;
    if (request.numArchFiles > 0 && (!request.archFileIds || !reply.keys || reply.numKeys < request.numArchFiles)) {
        log.write(tag, "Error: The reply has no entry for every one of [%u] archive files.", request.numArchFiles);
        return -1;
    }
    int status = 0;
    try {
        for (uint32_t i = 0; i < request.numArchFiles && status == 0; ++i) {
            // An id too wide for its column names no archive file copy: no key
            // is made or handed out, never the key of the id's low half.
            const auto ids =
                amhx::columns32(request.archFileIds[i], request.archCopyId, request.quadrelId, request.jobId);
            if (!ids) {
                log.write(tag, "Error: An id of archive file [%llu] does not fit its column.",
                          static_cast<unsigned long long>(request.archFileIds[i]));
                return -1;
            }
            const auto [archFileId, archCopyId, quadrelId, jobId] = *ids;
            AMEncryptionKey_t key;
            if (enc.getNetworkOnlyEncryptionKey(jobId, {archFileId, archCopyId, quadrelId}, key) != 0) return -1;
            status = fillEntry(reply.keys[i], request.archFileIds[i], key, password);
        }
    } catch (const ZkException& e) {
        log.write(tag, "%s", e.getMessage().c_str());
        status = amhx::kStatusKeyFailed;
    }
    if (status == 0) return 0;
    if (status == amhx::kStatusOutOfMemory) log.write(tag, ":%s:%d: Out of memory", __FILE__, __LINE__);
    reply.status = static_cast<uint64_t>(status);
    releaseEncKeyEntries(reply);
    return status;
}

}  // namespace

int AMEncryption::getNetworkOnlyEncryptionKey(ZKA_GetAfileEncKey70Req_t* request, ZKA_GetAfileEncKey70Resp_t* reply) {
    KeyLog log(static_cast<long long>(request->jobId), m_useLocalDebug, m_debug);
    return networkOnlyList(*this, log, kTag, *request, *reply);
}

int AMEncryption::getNetworkOnlyEncryptionKey(ZKA_GetAfileEncKey110Req_t* request,
                                              ZKA_GetAfileEncKey110Resp_t* reply) {
    KeyLog log(static_cast<long long>(request->jobId), m_useLocalDebug, m_debug);
    return networkOnlyList(*this, log, kTag110, *request, *reply);
}
