/*
 * Answers the small look-ups of the encryption object: the Hubrix host name, two media-management
 * flags, two cache intervals, and the conversions between key-type code, cipher type with key
 * length, and name. The flags are kept per object in members that start at -1, while the intervals
 * sit in file-level values that all objects share. The conversions rest on one table, so a new key
 * type is normally just a new row.
 */
#include "keys/wraps/AMEncryption.h"

#include <iterator>

#include "catalog/access/MMConfigSetting.h"
#include "platform/base/ZkException.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

struct KeyType {
    int code;
    int encType;
    int keyLen;
    const char* name;  // null: no name
};

// Codes and pairs of cipher type and length are unique here, so the first match is the only one.
// Cipher types skip 7 (code 11 has type 8), so they cannot be computed from the code.
constexpr KeyType kKeyTypes[] = {
    {1, 1, 128, nullptr},         {2, 2, 128, "BLOWFISH_128"}, {3, 2, 256, "BLOWFISH_256"},
    {4, 3, 128, "AES_128"},       {5, 3, 256, "AES_256"},      {6, 4, 128, "SERPENT_128"},
    {7, 4, 256, "SERPENT_256"},   {8, 5, 128, "TWOFISH_128"},  {9, 5, 256, "TWOFISH_256"},
    {10, 6, 192, "DES3_192"},     {11, 8, 256, "GOST_256"},
};

// A once-per-process interval of "RuderAdurare" (a value of 0 or less counts as missing).
int intervalMins(zk::settings::OncePerProcess<int>& cached, const char* key, int fallback) {
    return cached.get([&] {
        // Starts at 0 so that a read which sets nothing yields the fallback. A stored value above
        // 2147483647 turns negative in the cast and yields it too.
        unsigned int raw = 0;
        ZKPlatformInfo().getNumber("RuderAdurare", key, &raw);
        return static_cast<int>(raw) > 0 ? static_cast<int>(raw) : fallback;
    });
}

zk::settings::OncePerProcess<int> copyPriKeyRefreshIntervalInMins;
zk::settings::OncePerProcess<int> copyPriKeyRetryIntervalInMins;

}  // namespace

AMEncryption::AMEncryption(int useLocalDebug, EvDebug* debug) : m_useLocalDebug(useLocalDebug), m_debug(debug) {
    setClassName("AMEncryption");
}

std::string AMEncryption::getHXName() {
    char buffer[1024] = {0};
    // Zero means failure here, the reverse of the key-type conversions below.
    if (ZKPlatformInfo::findHubrixHostName(buffer, sizeof(buffer)) == 0)
        throw ZkException("AMEncryption::getHXName", "Failed to retrieve Hubrix hostname from registry.", __FILE__,
                          __LINE__);
    return buffer;
}

bool AMEncryption::isClientBasedEncryptionEnabled() {
    // A negative member means "not read yet"; once 0 or more is stored, later calls skip the read.
    if (m_clientBasedEncryption < 0) m_clientBasedEncryption = getMMConfig(MMConfigSetting::EncryptionSharingBasedOnClient);
    return m_clientBasedEncryption > 0;
}

bool AMEncryption::skipValidatingMasterKey() {
    if (m_skipValidatingMasterKey < 0) m_skipValidatingMasterKey = getMMConfig(MMConfigSetting::SkipValidatingSafenetKey);
    return m_skipValidatingMasterKey > 0;
}

int AMEncryption::getCopyPriKeyRefreshIntervalMins() {
    return intervalMins(copyPriKeyRefreshIntervalInMins, "MasterKeyCacheRefreshIntervalInMins", 1440);
}

int AMEncryption::getCopyPriKeyRetryIntervalMins() {
    return intervalMins(copyPriKeyRetryIntervalInMins, "MasterKeyLookupRetryIntervalInMins", 30);
}

int AMEncryption::EncKeyTypeToEncTypeAndKeyLen(int code, int& encType, int& keyLen) {
    for (const KeyType& type : kKeyTypes)
        if (type.code == code) {
            encType = type.encType;
            keyLen = type.keyLen;
            return 0;
        }
    // An unknown code clears both outputs, unlike an unknown name, which leaves them as they were.
    encType = 0;
    keyLen = 0;
    return 1;
}

int AMEncryption::EncTypeAndKeyLenToEncKeyType(int encType, int keyLen, int& code) {
    code = 0;
    // Type 1 with length 256 gives code 1, and converting that back gives length 128.
    if (encType == 1) {  // one key type, whatever the length
        code = 1;
        return 0;
    }
    for (const KeyType& type : kKeyTypes)
        if (type.encType == encType && type.keyLen == keyLen) {
            code = type.code;
            return 0;
        }
    return 1;
}

int AMEncryption::EncKeyTypeStrToEncTypeAndKeyLen(const std::string& name, int& encType, int& keyLen) {
    // The null test must come first, because a std::string may not be compared with a null
    // pointer. Code 1 therefore cannot be found by name.
    for (const KeyType& type : kKeyTypes)
        if (type.name && name == type.name) return EncKeyTypeToEncTypeAndKeyLen(type.code, encType, keyLen);
    return 1;
}
