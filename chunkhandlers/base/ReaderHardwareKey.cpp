/*
 * Looks up the password of the reader's source media agent, then converts the stored key with it.
 */
#include "chunkhandlers/base/ReaderHardwareKey.h"

#include "keys/wraps/AMEncryption.h"

namespace {
constexpr int kKeyBufferSize = 1024;
}

std::string hardwareKeyForReader(AMChunkHandler& handler, const char* storedKey, const AMStreamReaderInfo& reader) {
    if (storedKey[0] == '\0') return {};
    std::string password;
    if (handler.getMediaAgentPassword(reader.getSourceMAId(), password) != 0 || password.empty()) return {};
    // Starts as empty text, so a conversion that writes nothing gives an empty key.
    char converted[kKeyBufferSize] = "";
    AMEncryption::DbKeyToEncryptedKey(password.c_str(), storedKey, converted, sizeof(converted));
    return converted;
}
