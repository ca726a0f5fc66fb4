/*
 * Finds the two pass-phrase files and reads them. Each path comes from its setting or the data
 * folder, and both readers share one routine that throws instead of returning an unusable text.
 * Nothing is cached: every call looks up the path and reads the file again.
 */
#include "platform/crypto/BuiltInPassPhrase.h"

#include <cstring>

#include "platform/base/ZkException.h"
#include "platform/files/FXFile.h"
#include "platform/files/FXPath.h"
#include "platform/settings/DataFolder.h"
#include "platform/settings/Settings.h"

namespace zk::crypto {

namespace {
constexpr size_t kMaxBytes = 4096;

std::string settingOrDefault(const char* key, const char* fileName) {
    // A setting that is present but empty counts as not set.
    if (auto path = zk::settings::get("Security", key); path && !path->empty()) return *path;
    return FXPath::Append(zk::settings::dataFolder(), fileName);
}

std::string readPassPhraseFile(const std::string& path) {
    std::string text;
    // The result is treated as an errno value, hence strerror in the message.
    if (int error = FXFile::ReadPrivate(path, kMaxBytes, text); error != 0)
        ZK_THROW("cannot read the built-in pass-phrase file [" + path + "]: " + std::strerror(error));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Tested after the line ends are dropped, so a file of nothing but line ends is refused as
    // empty.
    if (text.empty()) ZK_THROW("the built-in pass-phrase file [" + path + "] is empty");
    return text;
}
}  // namespace

std::string builtInPassPhrasePath() { return settingOrDefault("BUILTIN_PASSPHRASE_FILE", "builtin-passphrase.key"); }

std::string syntheticFullPassPhrasePath() {
    return settingOrDefault("SYNTHFULL_PASSPHRASE_FILE", "synthfull-passphrase.key");
}

std::string readBuiltInPassPhrase() { return readPassPhraseFile(builtInPassPhrasePath()); }
std::string readSyntheticFullPassPhrase() { return readPassPhraseFile(syntheticFullPassPhrasePath()); }

}  // namespace zk::crypto
