// A new random pass-phrase in a key file on this machine.
#include <algorithm>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "keys/providers/KeyProvider.h"
#include "platform/crypto/Zkc.h"

namespace {
constexpr const char* kTag = "generatePassphrase";
// "Passphrase_<entity id>_<entity type>" of the deployment.
constexpr const char* kFilePrefix = "Passphrase_2_1";
}  // namespace

int ArchiveManagerHX::generatePassphrase(int lengthBits, const std::string& folder, std::string& path) {
    EvDebug& out = log();
    const std::string text = Zkc::wrapKeyToHex(Zkc::getRand(static_cast<size_t>(std::max(lengthBits, 0) / 8)), false);
    if (int rc = KeyProvider::writeKeyToFile(text, folder, path, 0, m_noSession, m_debug, kFilePrefix); rc != 0) {
        out.Debug(kTag, "Error: Failed to write passphrase to file. ErrorCode [%d]", rc);
        return rc;
    }
    out.Debug(kTag, "Generated passphrase of length [%d] and saved it to file [%s]", lengthBits, path.c_str());
    return 0;
}
