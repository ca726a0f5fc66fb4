// A data key between its stored form and its transfer form. The texts come
// from media agents, so an output that would not fit the caller's buffer is
// refused rather than written past it.
#include <cstring>
#include <functional>
#include <string>

#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/log/EvDebug.h"

namespace {

int convertKeyText(const char* tag, const char* password, const char* text, char* out, size_t outSize,
                   const std::function<ZkcBucket(const ZkcBucket&, const std::string&)>& convert) {
    EvDebug log;
    if (!password || !text || !out) {
        log.Debug(tag, "Error: a password, a key text and an output buffer are needed.");
        return -1;
    }
    std::string result;
    try {
        result = Zkc::wrapKeyToHex(convert(Zkc::unWrapKey(text), password), false);
    } catch (const ZkException& e) {
        log.Debug(tag, "%s", e.getMessage().c_str());
        return -1;
    }
    if (result.size() + 1 > outSize) {
        log.Debug(tag, "Error: the key text of [%zu] characters does not fit a buffer of [%zu] bytes.", result.size(),
                  outSize);
        return -1;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 0;
}

}  // namespace

int AMEncryption::DbKeyToEncryptedKey(const char* password, const char* storedText, char* out, size_t outSize) {
    return convertKeyText("DbKeyToEncryptedKey", password, storedText, out, outSize, &Zkc::netEncrypt);
}

int AMEncryption::EncryptedKeyToDbKey(const char* password, const char* transferText, char* out, size_t outSize) {
    return convertKeyText("EncryptedKeyToDbKey", password, transferText, out, outSize, &Zkc::netDecrypt);
}
