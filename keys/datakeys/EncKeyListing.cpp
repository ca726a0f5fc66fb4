// The data keys of listed archive files of one copy, freed of their RSA wrap,
// for a reader of those archive files. Plain key bytes (the raw-hex form) go
// only to a caller inside this process, and so do the keys under a client's
// RSA key whose restores need the user's pass-phrase: the listing opens the
// client's private key with the built-in pass-phrase, which would pass over
// the user's.
#include <memory>
#include <string>

#include "Db/Cursor/archFileEncKeyCursor.h"
#include "catalog/access/CatalogReads.h"
#include "frame/records/Status.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/BuiltInPassPhrase.h"
#include "platform/crypto/Zkc.h"
#include "platform/msg/EncKeyListMsgs.h"

using amhx::kStatusFailed;

namespace {

constexpr const char* kTag = "getEncKeys";
constexpr int kDecryptFailed = 153;
constexpr int kRefusedOutsideProcess = -1;
constexpr int kBuiltInPassPhraseAccess = 0;  // restore access: the built-in pass-phrase opens the client's key

// Whether the key is opened with the client's private key (neither the company's nor the copy's wrap).
bool underClientKey(int encRSA) { return encRSA != 0 && (encRSA & (kEncRSACompany | kEncRSACopy)) == 0; }

long long numberOf(const VLMessageBase& message, VLMessageBase::FieldId field) {
    const long long* value = message.number(field);
    return value ? *value : 0;
}

// "SELECT a UNION ALL SELECT b ...": the list the cursor takes, in request order.
std::string idListText(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "SELECT " : " UNION ALL SELECT ") + std::to_string(id);
    return text;
}

}  // namespace

int AMEncryption::getEncKeys(App::GetEncKeysReq*& req, App::GetEncKeysResp*& resp, KeyListCaller caller) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    // A deployment or copy too wide for its column names no key, never a key
    // of the id's low half: the list is refused as one the cursor could not read.
    const auto ids = amhx::columns32(numberOf(*req, App::GetEncKeysReq::kQuadrelId),
                                     numberOf(*req, App::GetEncKeysReq::kArchCopyId));
    if (!ids) {
        log.write(kTag, "Error: the deployment or copy of the list does not fit its column.");
        return kStatusFailed;
    }
    const auto [quadrelId, copyId] = *ids;
    const bool rawHex = numberOf(*req, App::GetEncKeysReq::kRawKeyHex) != 0;
    const bool remote = caller != KeyListCaller::InProcess;
    if (rawHex && remote) {
        log.write(kTag, "Error: plain keys of copy [%d] are not handed out to a request from outside the process.",
                  copyId);
        return kRefusedOutsideProcess;
    }
    const std::string list = idListText(req->archFileIdList);
    log.writeAt(3, kTag, "Calling ArchFileEncKeyCursor with archFileId [%s] quadrelId [%d] archCopyId [%d]",
                list.c_str(), quadrelId, copyId);
    ArchFileEncKeyCursor cursor(nullptr);
    cursor.setValues(list.c_str(), quadrelId, copyId, 0);
    int state = 0, rc;
    while ((rc = getNextRow(&cursor, &state, -1, 0)) == 0) {
        const ArchFileEncKeyCursor_t& row = *cursor.getDataPtr();
        auto entry = std::make_unique<App::ArchFileEncKey>();
        int encType = 0, keyLen = 0;
        EncKeyTypeToEncTypeAndKeyLen(row.encKeyType, encType, keyLen);
        entry->setNumber(App::ArchFileEncKey::kArchFileId, row.archFileId);
        entry->setNumber(App::ArchFileEncKey::kEncType, encType);
        entry->setNumber(App::ArchFileEncKey::kKeyLen, keyLen);
        std::string keyText;
        if (row.encKeyType > 0 && row.encKey[0] != '\0') {
            if (remote && underClientKey(row.encRSA) && row.restoreAccess != kBuiltInPassPhraseAccess) {
                log.write(kTag,
                          "Error: the key of archive file [%d] quadrelId [%d] archCopyId [%d] needs the pass-phrase "
                          "of its client's user and is not handed out to a request from outside the process.",
                          row.archFileId, quadrelId, copyId);
                return kRefusedOutsideProcess;
            }
            if (int result = listedKeyText(row, quadrelId, copyId, rawHex, keyText)) return result;
        }
        entry->setText(App::ArchFileEncKey::kEncKey, keyText);
        resp->addToList(App::GetEncKeysResp::kEncKeyList, std::move(entry));
        log.writeAt(3, kTag, "Successfully retrieved encryption key for archFileId [%d] quadrelId [%d] archCopyId [%d]",
                    row.archFileId, quadrelId, copyId);
    }
    if (rc != 100) {
        log.write(kTag, "ArchFileEncKeyCursor failed for archFileId [%s] quadrelId [%d] archCopyId [%d]: %s",
                  list.c_str(), quadrelId, copyId, cursor.getErrorStr(rc));
        return kStatusFailed;
    }
    resp->setNumber(App::GetEncKeysResp::kQuadrelId, numberOf(*req, App::GetEncKeysReq::kQuadrelId));
    resp->setNumber(App::GetEncKeysResp::kArchCopyId, numberOf(*req, App::GetEncKeysReq::kArchCopyId));
    return 0;
}

// A listing has no job: company-wrapped keys take the unwrap that opens the
// company's private key for the call alone.
int AMEncryption::listedKeyText(const ArchFileEncKeyCursor_t& row, int quadrelId, int copyId, bool rawHex,
                                std::string& text) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    try {
        const ZkcBucket stored = Zkc::unWrapKey(row.encKey);
        ZkcBucket key;
        if (row.encRSA == 0) {
            key = stored;
        } else if (row.encRSA & kEncRSACompany) {
            if (int rc = getCompanyRSADecryptedKey(0, row.archFileId, quadrelId, copyId, stored, key, 0)) {
                log.write(kTag,
                          "Unable to decrypt using company Private key for archFileId [%d] quadrelId [%d] archCopyId "
                          "[%d]. ErrorCode [%d].",
                          row.archFileId, quadrelId, copyId, rc);
                return rc;
            }
        } else if (row.encRSA & kEncRSACopy) {
            if (int rc = getCopyRSADecryptedKey(row.keyCopyId, stored, key, 0, row.encRSA)) {
                log.write(kTag,
                          "Unable to decrypt using copy[%d] Private key for archFileId [%d] quadrelId [%d] archCopyId "
                          "[%d]. ErrorCode [%d].",
                          row.keyCopyId, row.archFileId, quadrelId, copyId, rc);
                return rc;
            }
        } else {
            const ZkcBucket priKey =
                Zkc::decryptRSAPriKey(Zkc::unWrapKey(row.rsaPriKey), zk::crypto::readBuiltInPassPhrase());
            key = Zkc::decryptDataKey(stored, priKey);
        }
        text = rawHex ? Zkc::bin2hex(key) : Zkc::wrapKeyToHex(key, false);
        return 0;
    } catch (const ZkException& e) {
        log.write(kTag,
                  "Error: Failed to decrypt key for archFileId [%d] quadrelId [%d] archCopyId [%d]. ErrorMessage[%s]",
                  row.archFileId, quadrelId, copyId, e.getMessage().c_str());
        return kDecryptFailed;
    }
}
