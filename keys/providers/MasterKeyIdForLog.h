#pragma once
// How a master key id appears in log lines. A built-in master key held in the
// catalogue is its own id: the master key itself under the built-in
// pass-phrase. Lines show a short fingerprint of it instead; every other id
// (a provider's key name, a key file's path) as it is.
#include <string>

#include "keys/providers/KeyProvider.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"

inline std::string masterKeyIdForLog(const KeyProvider* provider, const std::string& masterKeyId, bool keyInFile) {
    const bool isWrappedKey = !keyInFile && (!provider || provider->getKeyProviderType() == KeyProvider::kBuiltIn);
    if (!isWrappedKey) return masterKeyId;
    ZkcSHA256 sha;
    sha.addData(masterKeyId);
    return "sha256:" + Zkc::bin2hex(sha.finish()).substr(0, 12);
}
