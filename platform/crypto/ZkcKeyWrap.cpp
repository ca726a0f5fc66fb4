/*
 * Wraps and unwraps keys through one routine, run, after each direction has checked its own input
 * length. The key is read from the referenced cipher at each call, so that cipher must outlive the
 * object, and a key set later takes effect.
 */
#include "platform/crypto/ZkcKeyWrap.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/base/ZkException.h"

namespace {

const EVP_CIPHER* wrapCipher(size_t keySize) {
    switch (keySize) {
        case 16: return EVP_aes_128_wrap();
        case 24: return EVP_aes_192_wrap();
        case 32: return EVP_aes_256_wrap();
        default: return nullptr;
    }
}

}  // namespace

ZkcBucket ZkcKeyWrap::wrap(const ZkcBucket& key) const {
    if (key.getSize() < 16 || key.getSize() % 8 != 0)
        ZK_THROW("a key to wrap has a multiple of 8 bytes, at least 16");
    return run(key, true);
}

ZkcBucket ZkcKeyWrap::unWrap(const ZkcBucket& wrapped) const {
    // The shortest key, 16 bytes, wraps to 24, so anything below that cannot be a wrapped key.
    if (wrapped.getSize() < 24 || wrapped.getSize() % 8 != 0) ZK_THROW("not a wrapped key");
    return run(wrapped, false);
}

ZkcBucket ZkcKeyWrap::run(const ZkcBucket& in, bool wrapping) const {
    const EVP_CIPHER* cipher = m_cipher.getType() == ZkcBlockCipher::kAes ? wrapCipher(m_cipher.getKey().getSize())
                                                                           : nullptr;
    if (!cipher) ZK_THROW("the cipher has no key for key wrapping");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::bad_alloc();
    // Without this flag OpenSSL refuses to start a wrap-mode cipher.
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    // Large enough for both directions: 16 bytes wrap to 24, and 24 unwrap to 16, leaving spare
    // room that the return cuts off.
    ZkcBucket out(in.getSize() + 8);
    int length = 0, tail = 0;
    bool ok = EVP_CipherInit_ex(ctx.get(), cipher, nullptr, m_cipher.getKey().getData(), nullptr, wrapping) == 1 &&
              EVP_CipherUpdate(ctx.get(), out.getData(), &length, in.getData(), static_cast<int>(in.getSize())) == 1 &&
              EVP_CipherFinal_ex(ctx.get(), out.getData() + length, &tail) == 1;
    if (!ok || length <= 0) ZK_THROW(wrapping ? "key wrapping failed" : "the wrapped key does not open under this key");
    return ZkcBucket(out.getData(), static_cast<size_t>(length + tail));
}
