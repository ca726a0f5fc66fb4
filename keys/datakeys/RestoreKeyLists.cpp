// Restore keys of archive files handed out in transfer form under the network
// password of the client that receives them: a list for the 70 reply, a list
// for the 110 reply that names with a shared key every archive file using
// it, and one archive file into a 110 reply. An entry array that a call
// allocates is released again when the call fails.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Db/Proc/archGetArchFileListByEncKeyId.h"
#include "catalog/access/CatalogReads.h"
#include "frame/records/Status.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBResult.h"

namespace {

constexpr const char* kTag70 = "AMEncryption::getRestoreEncKey70";
constexpr const char* kTag110 = "AMEncryption::getRestoreEncKey110";
constexpr int kNoPassword = 2;

bool succeeded(int rc) { return rc == 0 || rc == 1; }

int outOfMemory(KeyLog& log, const char* tag, int line) {
    log.write(tag, ":%s:%d: Out of memory", __FILE__, line);
    return amhx::kStatusOutOfMemory;
}

template <class Reply>
int failReply(Reply& reply, int status) {
    reply.status = static_cast<uint64_t>(status);
    return status;
}

// The client's network password: false (logged) when it is missing or empty.
bool networkPassword(AMEncryption& enc, KeyLog& log, const char* tag, const char* clientName,
                     std::string& password) {
    if (clientName && enc.getClientNetPassword(clientName, password, true) == 0 && !password.empty()) return true;
    log.write(tag, "Failed to retrieve network password for client %s", clientName ? clientName : "");
    return false;
}

// Gives a reply without entries count zeroed ones (allocated set); an
// existing array must hold count entries. 0, 2 or amhx::kStatusOutOfMemory (status set).
template <class Entry>
int takeEntries(KeyLog& log, const char* tag, ZKA_GetAfileEncKeyListResp<Entry>& reply, uint32_t count,
                bool& allocated) {
    allocated = false;
    if (reply.numKeys != 0 && reply.keys != nullptr) {
        if (reply.numKeys >= count) return 0;
        log.write(tag, "Error: The reply holds [%u] entries for [%u] archive files.", reply.numKeys, count);
        return failReply(reply, 2);
    }
    if (count == 0) return 0;
    reply.keys = static_cast<Entry*>(std::calloc(count, sizeof(Entry)));
    if (!reply.keys) {
        reply.numKeys = 0;
        return failReply(reply, outOfMemory(log, tag, __LINE__));
    }
    reply.numKeys = count;
    allocated = true;
    return 0;
}

// The key's transfer form as a heap text: 0, amhx::kStatusKeyFailed (logged) or amhx::kStatusOutOfMemory.
int transferText(KeyLog& log, const char* tag, const ZkcBucket& key, const std::string& password, char*& text) {
    std::string form;
    try {
        form = Zkc::wrapKeyToHex(Zkc::netEncrypt(key, password), false);
    } catch (const ZkException& e) {
        log.write(tag, "%s", e.getMessage().c_str());
        return amhx::kStatusKeyFailed;
    }
    text = strdup(form.c_str());
    return text ? 0 : outOfMemory(log, tag, __LINE__);
}

// Adds to files the other archive files of the copy whose key is the shared key encKeyId: 0, or the database result.
int addFilesSharingKey(KeyLog& log, const char* tag, int jobId, const ArchFileCopyKey_t& key, int encKeyId,
                       std::vector<int32_t>& files) {
    ArchGetArchFileListByEncKeyId proc(nullptr);
    proc.setValues(jobId, key.quadrelId, key.archCopyId, encKeyId, key.archFileId, 0);
    int state = 0, rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) files.push_back(proc.getDataPtr()->o_archFileId);
    if (rc == zk::db::DB_NO_DATA) return 0;
    log.write(tag,
              "archFileGetArchFileListByEncKeyId failed for encKeyId[%d], archFileId [%d] quadrelId [%d] archCopyId "
              "[%d]: %s",
              encKeyId, key.archFileId, key.quadrelId, key.archCopyId, proc.getErrorStr(rc));
    return rc;
}

// The 110 entry's archive file list: 0, or amhx::kStatusOutOfMemory.
int putFiles(ZKA_EncKeyAFiles_t& entry, const std::vector<int32_t>& files) {
    auto* ids = static_cast<uint64_t*>(std::malloc(files.size() * sizeof(uint64_t)));
    if (!ids) return amhx::kStatusOutOfMemory;
    for (size_t i = 0; i < files.size(); ++i) ids[i] = static_cast<uint64_t>(static_cast<int64_t>(files[i]));
    entry.archFileIds = ids;
    entry.numArchFiles = static_cast<uint32_t>(files.size());
    return 0;
}

void describeKey(ZKA_EncKeyAFiles_t& entry, const AMEncryptionKey_t& key) {
    entry.encKeyId = static_cast<uint64_t>(key.encKeyId);
    entry.encType = key.encType;
    entry.keyLen = key.keyLen;
}

// A 110 list entry: the key, its text in transfer form (hasKey) and its
// archive files. A shared key is listed once with every archive file that
// uses it; later entries of the same key get the text made for it then
// (sharedTexts, by shared key id) and only their own archive file.
// 0, or amhx::kStatusKeyFailed, amhx::kStatusOutOfMemory, a database result.
int fillSharedKeyEntry(KeyLog& log, int jobId, const ArchFileCopyKey_t& key, const AMEncryptionKey_t& dataKey,
                       bool hasKey, const std::string& password, std::map<int, const char*>& sharedTexts,
                       ZKA_EncKeyAFiles_t& entry) {
    describeKey(entry, dataKey);
    std::vector<int32_t> files{key.archFileId};
    if (hasKey) {
        const int shared = dataKey.encKeyId;
        auto known = shared > 0 ? sharedTexts.find(shared) : sharedTexts.end();
        if (known != sharedTexts.end()) {
            entry.encKey = strdup(known->second);
            if (!entry.encKey) return outOfMemory(log, kTag110, __LINE__);
        } else {
            if (int rc = transferText(log, kTag110, dataKey.key, password, entry.encKey); rc != 0) return rc;
            if (shared > 0) {
                sharedTexts[shared] = entry.encKey;
                if (int rc = addFilesSharingKey(log, kTag110, jobId, key, shared, files); rc != 0) return rc;
            }
        }
    }
    if (putFiles(entry, files) != 0) return outOfMemory(log, kTag110, __LINE__);
    return 0;
}

// The restore key of each listed archive file in turn, each handed to fill
// with its entry (a key that was found with hasKey). Stops at the first
// failure of a look-up or of fill. The result of the last archive file handled.
template <class Request, class Entry, class Fill>
int serveList(AMEncryption& enc, KeyLog& log, const char* tag, const Request& request,
              ZKA_GetAfileEncKeyListResp<Entry>& reply, Fill fill) {
    std::string password;
    if (!networkPassword(enc, log, tag, request.clientName, password)) return failReply(reply, kNoPassword);
    bool allocated = false;
    if (int rc = takeEntries(log, tag, reply, request.numArchFiles, allocated); rc != 0) return rc;

    int rc = 0;
    for (uint32_t i = 0; i < request.numArchFiles; ++i) {
        // An id too wide for its column names no archive file copy: no key goes
        // out, never the key of the id's low half.
        const auto ids = amhx::columns32(request.archFileIds[i], request.archCopyId, request.quadrelId, request.jobId);
        if (!ids) {
            log.write(tag, "Error: An id of archive file [%llu] does not fit its column.",
                      static_cast<unsigned long long>(request.archFileIds[i]));
            rc = -1;
            break;
        }
        const ArchFileCopyKey_t key{(*ids)[0], (*ids)[1], (*ids)[2]};
        AMEncryptionKey_t dataKey;
        bool networkOnly = false;
        rc = enc.getRestoreEncKey((*ids)[3], key, dataKey, networkOnly);
        if (!succeeded(rc)) {
            log.write(tag, "Error: Failed to get restore key for job [%lld], archfile [%d], archCopy [%d], quadrelId "
                      "[%d].", static_cast<long long>(request.jobId), key.archFileId, key.archCopyId, key.quadrelId);
            break;
        }
        Entry& entry = reply.keys[i];
        clearEncKeyEntry(entry);
        if (networkOnly) reply.flags |= kEncKeyReplyNetworkOnly;
        if (int filled = fill(entry, key, dataKey, rc == 0, password); filled != 0) {
            if (filled == amhx::kStatusKeyFailed || filled == amhx::kStatusOutOfMemory) failReply(reply, filled);
            rc = filled;
            break;
        }
    }
    if (!succeeded(rc) && allocated) releaseEncKeyEntries(reply);
    return rc;
}

}  // namespace

int AMEncryption::getRestoreEncKey(ZKA_GetAfileEncKey70Req_t* request, ZKA_GetAfileEncKey70Resp_t* reply) {
    KeyLog log(static_cast<long long>(request->jobId), m_useLocalDebug, m_debug);
    return serveList(*this, log, kTag70, *request, *reply,
                     [&](ZKA_AfileEncKey_t& entry, const ArchFileCopyKey_t& key, const AMEncryptionKey_t& dataKey,
                         bool hasKey, const std::string& password) {
                         entry.archFileId = key.archFileId;
                         entry.encType = dataKey.encType;
                         entry.keyLen = dataKey.keyLen;
                         return hasKey ? transferText(log, kTag70, dataKey.key, password, entry.encKey) : 0;
                     });
}

int AMEncryption::getRestoreEncKey(ZKA_GetAfileEncKey110Req_t* request, ZKA_GetAfileEncKey110Resp_t* reply) {
    const int jobId = amhx::column32(request->jobId).value_or(0);  // a job too wide for its column gets no key
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    std::map<int, const char*> sharedTexts;
    return serveList(*this, log, kTag110, *request, *reply,
                     [&](ZKA_EncKeyAFiles_t& entry, const ArchFileCopyKey_t& key, const AMEncryptionKey_t& dataKey,
                         bool hasKey, const std::string& password) {
                         return fillSharedKeyEntry(log, jobId, key, dataKey, hasKey, password, sharedTexts, entry);
                     });
}

int AMEncryption::getRestoreEncKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out,
                                   bool& networkOnly, char* clientName, ZKA_GetAfileEncKey110Resp_t* reply) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    const int found = getRestoreEncKey(jobId, key, out, networkOnly);
    if (!succeeded(found)) {
        log.write(kTag110, "Error: Failed to get restore key job [%d].", jobId);
        return found;
    }
    bool allocated = false;
    if (int rc = takeEntries(log, kTag110, *reply, 1, allocated); rc != 0) return rc;
    auto fail = [&](int rc) {  // a database result is the caller's to answer
        if (allocated) releaseEncKeyEntries(*reply);
        return rc == kNoPassword || rc == amhx::kStatusKeyFailed || rc == amhx::kStatusOutOfMemory ? failReply(*reply, rc) : rc;
    };
    std::string password;
    if (!networkPassword(*this, log, kTag110, clientName, password)) return fail(kNoPassword);

    ZKA_EncKeyAFiles_t& entry = reply->keys[0];
    clearEncKeyEntry(entry);
    describeKey(entry, out);
    if (networkOnly) reply->flags |= kEncKeyReplyNetworkOnly;
    std::vector<int32_t> files{key.archFileId};
    if (found == 0) {  // without a key the entry has no text
        try {
            entry.encKey = strdup(Zkc::wrapKeyToHex(Zkc::netEncrypt(out.key, password), false).c_str());
        } catch (const ZkException& e) {
            log.write(kTag110, "Failed to encrypt key using network password for client %s. Error[%s].",
                      clientName ? clientName : "", e.getMessage().c_str());
            return fail(amhx::kStatusKeyFailed);
        }
        if (out.encKeyId > 0) {
            if (int rc = addFilesSharingKey(log, kTag110, jobId, key, out.encKeyId, files); rc != 0) return fail(rc);
        }
    }
    if ((found == 0 && !entry.encKey) || putFiles(entry, files) != 0) {
        log.write(kTag110, "Unable to allocate memory for archFileId [%d] quadrelId [%d] archCopyId [%d]. ErrorCode [%d].",
                  key.archFileId, key.quadrelId, key.archCopyId, amhx::kStatusOutOfMemory);
        return fail(amhx::kStatusOutOfMemory);
    }
    return found;
}
