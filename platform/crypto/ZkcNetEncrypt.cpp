// Bytes under a client's network password (form in Zkc.h).
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>

#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcSealed.h"

namespace {

constexpr unsigned char kForm = 2;
constexpr char kInfo[] = "archmgr network key";

zk::crypto::SealKeyDerivation fromPassword(const std::string& password) {
    return [&password](const unsigned char* salt) {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        ZkcBucket key(zk::crypto::kSealKeyBytes);
        size_t size = key.getSize();
        bool ok = ctx && EVP_PKEY_derive_init(ctx.get()) == 1 &&
                  EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) == 1 &&
                  EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt, zk::crypto::kSealSaltBytes) == 1 &&
                  EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), reinterpret_cast<const unsigned char*>(password.data()),
                                             static_cast<int>(password.size())) == 1 &&
                  EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char*>(kInfo),
                                              sizeof(kInfo) - 1) == 1 &&
                  EVP_PKEY_derive(ctx.get(), key.getData(), &size) == 1 && size == key.getSize();
        if (!ok) ZK_THROW("cannot derive a key from the network password");
        return key;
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
