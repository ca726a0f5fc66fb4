// The rotation of the deployment's password-encryption key is not built yet:
// it fails clearly, so that a provider-wide rotation that reaches the
// deployment stops with that status and rolls back what it did.
#include "frame/ArchiveManagerHX.h"

namespace {
constexpr int kNotBuilt = 2;
}

int ArchiveManagerHX::rotateZkPwdV5MasterKey(const std::string&, std::string&, DBtran*, const MasterKeyProps_t*) {
    log().Debug("rotateZkPwdV5MasterKey", "rotateZkPwdV5MasterKey is not built yet");
    return kNotBuilt;
}
