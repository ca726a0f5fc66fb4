/*
 * Resolves the path and reads the file on each call, keeping nothing between calls; a failed read
 * or an empty text ends in an exception, so a caller never gets an empty pass-phrase.
 */
#include "keys/BuiltInPassPhrase.h"

#include <cstring>

#include "platform/base/ZkException.h"
#include "platform/files/FXFile.h"
#include "platform/files/FXPath.h"
#include "platform/settings/DataFolder.h"
#include "platform/settings/Settings.h"

namespace zk::keys {

namespace {
constexpr size_t kMaxBytes = 4096;
}

std::string builtInPassPhrasePath() {
    // A setting that is present but empty counts as unset.
    if (auto path = zk::settings::get("Security", "BUILTIN_PASSPHRASE_FILE"); path && !path->empty()) return *path;
    return FXPath::Append(zk::settings::dataFolder(), "builtin-passphrase.key");
}

std::string readBuiltInPassPhrase() {
    const std::string path = builtInPassPhrasePath();
    std::string text;
    if (int error = FXFile::ReadPrivate(path, kMaxBytes, text); error != 0)
        ZK_THROW("cannot read the built-in pass-phrase file [" + path + "]: " + std::strerror(error));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Tested after the trim, so a file holding just line ends fails too.
    if (text.empty()) ZK_THROW("the built-in pass-phrase file [" + path + "] is empty");
    return text;
}

}  // namespace zk::keys
