// Bytes under a pass-phrase (form in Zkc.h).
#include <openssl/evp.h>

#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcSealed.h"

namespace {

constexpr unsigned char kForm = 1;
// The count is not stored with the sealed bytes, so a change here would leave earlier ones unable
// to open.
constexpr int kRounds = 100000;

// PBKDF2 is slow by design, so each try of a pass-phrase costs all the rounds. passPhrase is held
// by reference and must live until the seal or unseal call returns.
zk::crypto::SealKeyDerivation fromPassPhrase(const std::string& passPhrase) {
    return [&passPhrase](const unsigned char* salt) {
        ZkcBucket key(zk::crypto::kSealKeyBytes);
        if (PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), salt,
                              zk::crypto::kSealSaltBytes, kRounds, EVP_sha256(), zk::crypto::kSealKeyBytes,
                              key.getData()) != 1)
            ZK_THROW("cannot derive a key from the pass-phrase");
        return key;
    };
}

}  // namespace

ZkcBucket Zkc::encryptRSAPriKey(const ZkcBucket& plain, const std::string& passPhrase) {
    if (passPhrase.empty()) ZK_THROW("an empty pass-phrase protects nothing");
    return zk::crypto::seal(kForm, plain, fromPassPhrase(passPhrase));
}

// A wrong pass-phrase shows only when unseal checks the tag, after the full derivation; a wrong
// form or length is refused before it.
ZkcBucket Zkc::decryptRSAPriKey(const ZkcBucket& encrypted, const std::string& passPhrase) {
    return zk::crypto::unseal(kForm, encrypted, fromPassPhrase(passPhrase), "not bytes under a pass-phrase",
                              "the pass-phrase does not open the bytes, or they were altered");
}
