// Bytes under a client's network password (form in Zkc.h).
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHkdf.h"
#include "platform/crypto/ZkcSealed.h"

namespace {

// The first sealed byte; netDecrypt turns away bytes with another one, such as the pass-phrase
// form 1, before deriving a key.
constexpr unsigned char kForm = 2;
// Part of the key derivation: with another label, bytes sealed earlier no longer open.
constexpr char kInfo[] = "archmgr network key";

// The returned function keeps a reference to password, so it must not outlive that string; here it
// is used up within the seal or unseal call.
zk::crypto::SealKeyDerivation fromPassword(const std::string& password) {
    return [&password](const unsigned char* salt) {
        return zk::crypto::hkdfSha256(password, salt, zk::crypto::kSealSaltBytes, kInfo, zk::crypto::kSealKeyBytes);
    };
}

}  // namespace

ZkcBucket Zkc::netEncrypt(const ZkcBucket& plain, const std::string& password) {
    if (password.empty()) ZK_THROW("an empty network password protects nothing");
    return zk::crypto::seal(kForm, plain, fromPassword(password));
}

ZkcBucket Zkc::netDecrypt(const ZkcBucket& encrypted, const std::string& password) {
    if (password.empty()) ZK_THROW("an empty network password opens nothing");
    return zk::crypto::unseal(kForm, encrypted, fromPassword(password), "not bytes under a network password",
                              "the network password does not open the bytes, or they were altered");
}
