/*
 * Turns a key into reply text: transferText encrypts it under a password, writes it as hex and has
 * replyText copy it into malloc memory, which must be released with free, not delete.
 */
#include "keys/datakeys/DataKeyTransfer.h"

#include <cstring>

#include "platform/crypto/Zkc.h"

namespace amhx::keys {

ZkcBucket dummyDataKey() {
    static constexpr char kDummy[] = "FOHBG_BURVPV_BTRJRQQERX";
    static_assert(sizeof kDummy == 24);
    return ZkcBucket(kDummy, sizeof kDummy);
}

char* replyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char* transferText(const ZkcBucket& key, const std::string& password) {
    return replyText(Zkc::wrapKeyToHex(Zkc::netEncrypt(key, password), false));
}

}  // namespace amhx::keys
