/*
 * Encrypts bytes into one self-contained block and opens it again, leaving the key derivation to a
 * function from the caller. seal draws a new salt and nonce for each block and asks that function
 * for the key; unseal reads the salt back, so the same derivation yields the same key. The key
 * itself is not stored.
 */
#include "platform/crypto/ZkcSealed.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <new>

#include "platform/base/ZkException.h"

namespace zk::crypto {
namespace {

constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// 1 + 16 + 12 = 29 bytes; with the tag, the shortest sealed block has 45.
constexpr size_t kHeader = 1 + kSealSaltBytes + kNonceBytes;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newContext() {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::bad_alloc();
    return ctx;
}

}  // namespace

ZkcBucket seal(unsigned char form, const ZkcBucket& plain, const SealKeyDerivation& derive) {
    ZkcBucket out(kHeader + plain.getSize() + kTagBytes);
    unsigned char* p = out.getData();
    p[0] = form;
    unsigned char* salt = p + 1;
    unsigned char* nonce = salt + kSealSaltBytes;
    unsigned char* body = p + kHeader;
    // Salt and nonce lie side by side, so one call fills both. It must run before derive, which
    // reads the salt.
    if (RAND_bytes(salt, kSealSaltBytes + kNonceBytes) != 1) ZK_THROW("the random source failed");
    ZkcBucket key = derive(salt);
    CipherCtx ctx = newContext();
    int length = 0, tail = 0;
    // GCM adds no padding, so the cipher text is as long as plain and the tag follows it directly.
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.getData(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &length, plain.getData(), static_cast<int>(plain.getSize())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), body + length, &tail) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + plain.getSize()) == 1;
    if (!ok) ZK_THROW("sealing failed");
    return out;
}

ZkcBucket unseal(unsigned char form, const ZkcBucket& sealed, const SealKeyDerivation& derive, const char* notSealed,
                 const char* notOpened) {
    const unsigned char* p = sealed.getData();
    // The length test guards the read of p[0] and keeps bodySize from wrapping below zero; 100
    // sealed bytes leave a body of 55.
    if (sealed.getSize() < kHeader + kTagBytes || p[0] != form) ZK_THROW(notSealed);
    const unsigned char* salt = p + 1;
    const unsigned char* nonce = salt + kSealSaltBytes;
    const unsigned char* body = p + kHeader;
    const size_t bodySize = sealed.getSize() - kHeader - kTagBytes;
    ZkcBucket key = derive(salt);
    ZkcBucket plain(bodySize);
    CipherCtx ctx = newContext();
    int length = 0, tail = 0;
    // The tag has to be set before EVP_DecryptFinal_ex, which checks it; until that succeeds the
    // decrypted bytes must not be returned.
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.getData(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), plain.getData(), &length, body, static_cast<int>(bodySize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes,
                                  const_cast<unsigned char*>(body + bodySize)) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), plain.getData() + length, &tail) == 1;
    if (!ok) ZK_THROW(notOpened);
    return plain;
}

}  // namespace zk::crypto
