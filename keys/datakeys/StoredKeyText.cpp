/*
 * Turns a data key into its catalogue text and logs a failure under the caller's tag.
 */
#include "keys/datakeys/StoredKeyText.h"

#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"

bool storedKeyText(KeyLog& log, const char* tag, const ZkcBucket& key, std::string& text, size_t maxChars) {
    try {
        text = Zkc::wrapKeyToHex(key, false);
    } catch (const ZkException& e) {
        log.write(tag, "Error: Failed to make the key text. Error[%s].", e.getMessage().c_str());
        return false;
    }
    // Exactly maxChars still fits: by default 1024 passes and 1025 does not. The long text stays
    // in text, so use it only after true.
    if (text.size() > maxChars) {
        log.write(tag, "Error: The key text of [%zu] characters does not fit its column of [%zu].", text.size(),
                  maxChars);
        return false;
    }
    return true;
}
