// Bytes under a pass-phrase (form in Zkc.h).
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"

namespace {

constexpr unsigned char kForm = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr size_t kKeyBytes = 32;
constexpr size_t kHeader = 1 + kSaltBytes + kNonceBytes;
constexpr int kRounds = 100000;

ZkcBucket deriveKey(const std::string& passPhrase, const unsigned char* salt) {
    ZkcBucket key(kKeyBytes);
    if (PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), salt, kSaltBytes, kRounds,
                          EVP_sha256(), kKeyBytes, key.getData()) != 1)
        ZK_THROW("cannot derive a key from the pass-phrase");
    return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newContext() {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::bad_alloc();
    return ctx;
}

}  // namespace

ZkcBucket Zkc::encryptRSAPriKey(const ZkcBucket& plain, const std::string& passPhrase) {
    if (passPhrase.empty()) ZK_THROW("an empty pass-phrase protects nothing");
    ZkcBucket out(kHeader + plain.getSize() + kTagBytes);
    unsigned char* p = out.getData();
    p[0] = kForm;
    unsigned char* salt = p + 1;
    unsigned char* nonce = salt + kSaltBytes;
    unsigned char* body = p + kHeader;
    if (RAND_bytes(salt, kSaltBytes + kNonceBytes) != 1) ZK_THROW("the random source failed");
    ZkcBucket key = deriveKey(passPhrase, salt);
    CipherCtx ctx = newContext();
    int length = 0, tail = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.getData(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &length, plain.getData(), static_cast<int>(plain.getSize())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), body + length, &tail) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + plain.getSize()) == 1;
    if (!ok) ZK_THROW("pass-phrase encryption failed");
    return out;
}

ZkcBucket Zkc::decryptRSAPriKey(const ZkcBucket& encrypted, const std::string& passPhrase) {
    const unsigned char* p = encrypted.getData();
    if (encrypted.getSize() < kHeader + kTagBytes || p[0] != kForm) ZK_THROW("not bytes under a pass-phrase");
    const unsigned char* salt = p + 1;
    const unsigned char* nonce = salt + kSaltBytes;
    const unsigned char* body = p + kHeader;
    const size_t bodySize = encrypted.getSize() - kHeader - kTagBytes;
    ZkcBucket key = deriveKey(passPhrase, salt);
    ZkcBucket plain(bodySize);
    CipherCtx ctx = newContext();
    int length = 0, tail = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.getData(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), plain.getData(), &length, body, static_cast<int>(bodySize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes,
                                  const_cast<unsigned char*>(body + bodySize)) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), plain.getData() + length, &tail) == 1;
    if (!ok) ZK_THROW("the pass-phrase does not open the bytes, or they were altered");
    return plain;
}
