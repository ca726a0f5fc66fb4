/*
 * Derives a key through OpenSSL's HKDF in a chain of steps, where each runs only if the one before
 * it succeeded and one check at the end turns a failure into an exception.
 */
#include "platform/crypto/ZkcHkdf.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <cstring>
#include <memory>

#include "platform/base/ZkException.h"

namespace zk::crypto {

ZkcBucket hkdfSha256(const std::string& secret, const unsigned char* salt, size_t saltSize, const char* info,
                     size_t size) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    ZkcBucket key(size);
    size_t derived = size;
    // An empty salt is not set at all, which HKDF treats as 32 zero bytes. The label goes in
    // without its terminating zero. SHA-256 limits the output to 255 * 32 = 8160 bytes; a larger
    // size fails and throws.
    bool ok = ctx && EVP_PKEY_derive_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) == 1 &&
              (saltSize == 0 || EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt, static_cast<int>(saltSize)) == 1) &&
              EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), reinterpret_cast<const unsigned char*>(secret.data()),
                                         static_cast<int>(secret.size())) == 1 &&
              EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char*>(info),
                                          static_cast<int>(std::strlen(info))) == 1 &&
              EVP_PKEY_derive(ctx.get(), key.getData(), &derived) == 1 && derived == size;
    if (!ok) ZK_THROW("cannot derive a key");
    return key;
}

}  // namespace zk::crypto
