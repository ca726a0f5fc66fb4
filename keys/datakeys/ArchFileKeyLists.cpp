// The stored keys of a list of archive files on one copy, for the 70 and 110
// data-key lists: read with one cursor per 20 archive files, opened with the
// private key their wraps name, and sent in transfer form. The 110 form sends
// a shared key once per call and names the archive files that use it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Db/Cursor/archFileEncKeyCursor.h"
#include "Db/Proc/archGetArchFileListByEncKeyId.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/KeyKinds.h"
#include "frame/records/Status.h"
#include "keys/datakeys/DataKeyTransfer.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/BuiltInPassPhrase.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBResult.h"

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

constexpr const char* kTag70 = "AMEncryption::getArchFileEncKey";
constexpr const char* kTag110 = "AMEncryption::getArchFileEncKey110";
constexpr size_t kBatchSize = 20;
constexpr uint64_t kOpTypeDummyForUserKeys = 6;  // such a receiver gets the dummy key for a user's key
using archmgr::catalog::values::kUserPassPhrase;

// What the walk over a list request needs.
struct KeyList {
    const char* tag;
    int jobId;
    int quadrelId;
    int archCopyId;
    uint64_t opType;
    const uint64_t* ids;
    uint32_t count;
};

// The walk's list, or nothing when the job, deployment or copy is too wide for
// its column: such an id names no key, never a key of the id's low half.
template <int Form>
std::optional<KeyList> keyListOf(const ZKA_GetAfileEncKeyListReq<Form>& request, const char* tag) {
    const auto ids = amhx::columns32(request.jobId, request.quadrelId, request.archCopyId);
    if (!ids) return std::nullopt;
    return KeyList{tag,    (*ids)[0],           (*ids)[1], (*ids)[2], request.opType, request.archFileIds,
                   request.archFileIds ? request.numArchFiles : 0};
}

// A list naming no key is answered as a batch the cursor could not answer in full.
int noKeyList(KeyLog& log, const char* tag) {
    log.write(tag, "Error: An id of the list does not fit its column.");
    return -1;
}

unsigned long asLogged(int id) { return static_cast<unsigned long>(static_cast<unsigned int>(id)); }
uint64_t widened(int32_t id) { return static_cast<uint64_t>(static_cast<int64_t>(id)); }

std::string joinedIds(const uint64_t* ids, size_t count, const char* separator) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += (i ? separator : "") + std::to_string(ids[i]);
    return text;
}

void logNoMemory(KeyLog& log, const KeyList& list, int archFileId) {
    log.write(list.tag, "Unable to allocate memory for archFileId [%d] quadrelId [%lu] archCopyId [%lu]. ErrorCode [%d].",
              archFileId, asLogged(list.quadrelId), asLogged(list.archCopyId), ENOMEM);
}

bool hasKey(const ArchFileEncKeyCursor_t& row) { return row.encKeyType > 0 && row.encKey[0] != '\0'; }

template <class Entry>
void setTypeAndLength(Entry& entry, int encKeyType) {
    int encType = 0, keyLen = 0;
    AMEncryption::EncKeyTypeToEncTypeAndKeyLen(encKeyType, encType, keyLen);
    entry.encType = encType;
    entry.keyLen = keyLen;
}

// The row's plain key, opened with the private key its encRSA names: 0, or -1 (logged); throws ZkException.
int openStoredKey(AMEncryption& enc, KeyLog& log, const KeyList& list, const ArchFileEncKeyCursor_t& row,
                  ZkcBucket& key) {
    const ZkcBucket wrapped = Zkc::unWrapKey(row.encKey);
    if (row.encRSA == 0) {
        key = wrapped;
        return 0;
    }
    if (row.encRSA & kEncRSACompany) {
        if (int rc = enc.getCompanyRSADecryptedKey(0, row.archFileId, list.quadrelId, list.archCopyId, wrapped, key,
                                                   list.jobId)) {
            log.write(list.tag,
                      "Unable to decrypt using company Private key for archFileId [%d] quadrelId [%lu] archCopyId "
                      "[%lu]. ErrorCode [%d].",
                      row.archFileId, asLogged(list.quadrelId), asLogged(list.archCopyId), rc);
            return -1;
        }
        return 0;
    }
    if (!(row.encRSA & kEncRSACopy)) {  // the client's key, opened in its built-in form
        const ZkcBucket priKey =
            Zkc::decryptRSAPriKey(Zkc::unWrapKey(row.rsaPriKey), zk::crypto::readBuiltInPassPhrase());
        key = Zkc::decryptDataKey(wrapped, priKey);
        return 0;
    }
    if (int rc = enc.getCopyRSADecryptedKey(row.keyCopyId, wrapped, key, list.jobId, row.encRSA)) {
        log.write(list.tag,
                  "Unable to decrypt using copy[%d] Private key for archFileId [%d] quadrelId [%lu] archCopyId [%lu]. "
                  "ErrorCode [%d].",
                  row.keyCopyId, row.archFileId, asLogged(list.quadrelId), asLogged(list.archCopyId), rc);
        return -1;
    }
    return 0;
}

// The row's key in transfer form as a reply text: 0 with text set, or -1 (logged).
int rowKeyText(AMEncryption& enc, KeyLog& log, const KeyList& list, const ArchFileEncKeyCursor_t& row,
               const std::string& password, char*& text) {
    try {
        ZkcBucket key;
        if (list.opType == kOpTypeDummyForUserKeys && row.encRSA != 0 && row.restoreAccess == kUserPassPhrase)
            key = amhx::keys::dummyDataKey();
        else if (openStoredKey(enc, log, list, row, key) != 0)
            return -1;
        text = amhx::keys::transferText(key, password);
    } catch (const ZkException& e) {
        log.write(list.tag, "AF[%d] copy[%lu] Err[%s]", row.archFileId, asLogged(list.archCopyId),
                  e.getMessage().c_str());
        return -1;
    }
    if (!text) {
        logNoMemory(log, list, row.archFileId);
        return -1;
    }
    return 0;
}

// fill(row, entry index) for every row of the listed archive files, a cursor
// per batch of 20 in list order: 0, -1 (a batch not answered in full), the
// cursor's database result, or fill's own non-zero result.
int walkKeyRows(KeyLog& log, const KeyList& list,
                const std::function<int(const ArchFileEncKeyCursor_t&, size_t)>& fill) {
    std::string seen;
    for (size_t start = 0; start < list.count; start += kBatchSize) {
        const size_t size = std::min<size_t>(kBatchSize, list.count - start);
        const std::string sql = "SELECT " + joinedIds(list.ids + start, size, " UNION ALL SELECT ");
        const std::string batch = joinedIds(list.ids + start, size, " ,");
        seen += (seen.empty() ? "" : " ,") + batch;
        ArchFileEncKeyCursor cursor(nullptr);
        cursor.setValues(sql.c_str(), list.quadrelId, list.archCopyId, 0);
        int state = 0, rc;
        size_t rows = 0;
        while ((rc = getNextRow(cursor, &state, -1, 0)) == DB_OK) {
            if (rows < size)
                if (int failed = fill(*cursor.getDataPtr(), start + rows)) return failed;
            ++rows;
        }
        if (rc != DB_NO_DATA) {
            log.write(list.tag, "ArchFileEncKeyCursor failed for archFileId [%s] quadrelId [%lu] archCopyId [%lu]: %s",
                      seen.c_str(), asLogged(list.quadrelId), asLogged(list.archCopyId), cursor.getErrorStr(rc));
            return rc;
        }
        if (rows != size) {
            log.write(list.tag,
                      "Error: ArchFileEncKeyCursor returned [%d] rows for the last [%d] archFileId [%s] quadrelId "
                      "[%lu] archCopyId [%lu]",
                      static_cast<int>(rows), static_cast<int>(size), batch.c_str(), asLogged(list.quadrelId),
                      asLogged(list.archCopyId));
            return -1;
        }
    }
    log.write(list.tag, "Successfully retrieved encryption keys for archFileId [%s] quadrelId [%lu] archCopyId [%lu]",
              seen.c_str(), asLogged(list.quadrelId), asLogged(list.archCopyId));
    return 0;
}

// Whether the caller's reply has an entry for every listed archive file.
template <class Request, class Reply>
bool hasRoom(KeyLog& log, const char* tag, const Request& request, const Reply& reply) {
    if (reply.keys && reply.numKeys >= request.numArchFiles) return true;
    log.write(tag, "Error: The reply has [%u] entries for [%u] archive files.", reply.keys ? reply.numKeys : 0,
              request.numArchFiles);
    return false;
}

// Entry 0 of a 110 list: its archive file followed by the others that share its key.
int listSharingFiles(KeyLog& log, const KeyList& list, const ArchFileEncKeyCursor_t& row, ZKA_EncKeyAFiles_t& entry) {
    ArchGetArchFileListByEncKeyId proc(nullptr);
    proc.setValues(list.jobId, list.quadrelId, list.archCopyId, row.encKeyId, row.archFileId, 0);
    std::vector<uint64_t> ids{widened(row.archFileId)};
    int state = 0, rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == DB_OK) ids.push_back(widened(proc.getDataPtr()->o_archFileId));
    if (rc != DB_NO_DATA) {
        log.write(list.tag,
                  "archFileGetArchFileListByEncKeyId failed for encKeyId[%d], archFileId [%d] quadrelId [%lu] "
                  "archCopyId [%lu]: %s",
                  row.encKeyId, row.archFileId, asLogged(list.quadrelId), asLogged(list.archCopyId),
                  proc.getErrorStr(rc));
        return rc;
    }
    if (ids.size() == 1) return 0;
    auto* all = static_cast<uint64_t*>(std::malloc(ids.size() * sizeof(uint64_t)));
    if (!all) {
        logNoMemory(log, list, row.archFileId);
        return -1;
    }
    std::memcpy(all, ids.data(), ids.size() * sizeof(uint64_t));
    std::free(entry.archFileIds);
    entry.archFileIds = all;
    entry.numArchFiles = static_cast<uint32_t>(ids.size());
    return 0;
}

}  // namespace

int AMEncryption::getArchFileEncKey(ZKA_GetAfileEncKey70Req_t* request, ZKA_GetAfileEncKey70Resp_t* reply) {
    KeyLog log(static_cast<long long>(request->jobId), m_useLocalDebug, m_debug);
    std::string password;
    if (!amhx::keys::listPassword(*this, log, kTag70, request->clientName, reply, password)) return amhx::kStatusFailed;
    if (!hasRoom(log, kTag70, *request, *reply)) return -1;
    const auto listed = keyListOf(*request, kTag70);
    if (!listed) return noKeyList(log, kTag70);
    const KeyList& list = *listed;
    return walkKeyRows(log, list, [&](const ArchFileEncKeyCursor_t& row, size_t index) {
        ZKA_AfileEncKey_t& entry = reply->keys[index];
        entry.archFileId = row.archFileId;
        setTypeAndLength(entry, row.encKeyType);
        return hasKey(row) ? rowKeyText(*this, log, list, row, password, entry.encKey) : 0;
    });
}

int AMEncryption::getArchFileEncKey(ZKA_GetAfileEncKey110Req_t* request, ZKA_GetAfileEncKey110Resp_t* reply) {
    KeyLog log(static_cast<long long>(request->jobId), m_useLocalDebug, m_debug);
    std::string password;
    if (!amhx::keys::listPassword(*this, log, kTag110, request->clientName, reply, password)) return amhx::kStatusFailed;
    if (!hasRoom(log, kTag110, *request, *reply)) return -1;
    const auto listed = keyListOf(*request, kTag110);
    if (!listed) return noKeyList(log, kTag110);
    const KeyList& list = *listed;
    std::map<int, std::string> sharedTexts;  // a shared key is opened once per call
    return walkKeyRows(log, list, [&](const ArchFileEncKeyCursor_t& row, size_t index) {
        ZKA_EncKeyAFiles_t& entry = reply->keys[index];
        entry.archFileIds = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t)));
        if (!entry.archFileIds) {
            logNoMemory(log, list, row.archFileId);
            return -1;
        }
        entry.archFileIds[0] = widened(row.archFileId);
        entry.numArchFiles = 1;
        setTypeAndLength(entry, row.encKeyType);
        if (auto known = sharedTexts.find(row.encKeyId); row.encKeyId > 0 && known != sharedTexts.end()) {
            entry.encKeyId = static_cast<uint64_t>(row.encKeyId);
            entry.encKey = amhx::keys::replyText(known->second);
            if (entry.encKey) return 0;
            logNoMemory(log, list, row.archFileId);
            return -1;
        }
        if (!hasKey(row)) return 0;
        if (int rc = rowKeyText(*this, log, list, row, password, entry.encKey)) return rc;
        if (row.encKeyId <= 0) return 0;
        entry.encKeyId = static_cast<uint64_t>(row.encKeyId);
        sharedTexts.emplace(row.encKeyId, entry.encKey);
        return index == 0 ? listSharingFiles(log, list, row, entry) : 0;
    });
}
