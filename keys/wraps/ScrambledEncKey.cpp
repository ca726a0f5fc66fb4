// A data key for an archive file copy that a chunk handler writes: made here,
// wrapped under the copy's public key when the copy has a pair, and, with
// client-based key sharing on, shared by the copy's copies of the archive file.
// Only the stored text leaves: the plain key stays with the catalogue.
#include <cstring>
#include <string>

#include "keys/datakeys/StoredKeyText.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/LocalDeployment.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"

namespace {

constexpr const char* kTag = "getScrambledEncKey";

bool isKeyCipher(int encType) { return (encType >= 1 && encType <= 6) || encType == 8; }

}  // namespace

int AMEncryption::getScrambledEncKey(int encType, int keyLen, char* storedText, size_t storedTextSize,
                                     int archCopyId, int& encRSA, int jobId, int archFileId, int& encKeyId) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    if (!isKeyCipher(encType)) {
        log.write(kTag, "Error: Cipher type [%d] takes no data key.", encType);
        return -1;
    }
    if (keyLen / 8 < 1) {
        log.write(kTag, "Error: Key length [%d] gives no data key.", keyLen);
        return -1;
    }
    encKeyId = 0;
    try {
        ZkcBucket key = Zkc::getRand(static_cast<size_t>(keyLen / 8));
        if (storedText && archCopyId > 0 && getCopyRSAEncryptedKey(archCopyId, key, encRSA, jobId) != 0) return -1;
        ZkcBucket stored = key;
        if (isClientBasedEncryptionEnabled()) {
            int keyType = 0;
            ZkcBucket shared;
            getEncKeyByClientAndCopy(jobId, kLocalDeployment, archCopyId, 0, archFileId, encType, keyLen, keyType,
                                     encRSA, shared, encKeyId, nullptr);
            if (encKeyId == 0) {
                shared = key;
                if (!saveEncKeyByClientAndCopy(jobId, kLocalDeployment, archCopyId, 0, archFileId, encType, keyLen,
                                               keyType, encRSA, shared, encKeyId, nullptr)) {
                    log.write(kTag,
                              "Failed to save newly created encryption key to table ArchEncKeys for copyId[%d] "
                              "ArchFileId[%d].",
                              archCopyId, archFileId);
                    return -1;
                }
            }
            if (encKeyId > 0) stored = shared;
        }
        if (!storedText) return 0;
        std::string text;
        if (!storedKeyText(log, kTag, stored, text)) return -1;
        if (text.size() + 1 > storedTextSize) {
            log.write(kTag, "Error: The key text of [%zu] characters does not fit a buffer of [%zu] bytes.",
                      text.size(), storedTextSize);
            return -1;
        }
        std::memcpy(storedText, text.c_str(), text.size() + 1);
        return 0;
    } catch (const ZkException& e) {
        log.write(kTag, "%s", e.getMessage().c_str());
        return -1;
    }
}
