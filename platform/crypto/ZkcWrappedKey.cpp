// Key texts as the catalogue and the key files keep them (form in Zkc.h).
#include <openssl/evp.h>

#include <memory>

#include "platform/base/ZkException.h"
#include "platform/crypto/BuiltInPassPhrase.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHkdf.h"

namespace {

constexpr unsigned char kWrapMagic[2] = {'Z', 'W'};
constexpr unsigned char kWrapForm = 2;
constexpr size_t kWrapHeader = 8;  // magic, form, flag, length
constexpr size_t kWrapKeyBytes = 32;
// Goes into the deployment's wrap key, so changing it would leave stored key texts unable to open.
constexpr char kWrapInfo[] = "archmgr stored key wrap";

void putBigEndian32(unsigned char* out, uint32_t value) {
    for (int i = 3; i >= 0; --i, value >>= 8) out[i] = static_cast<unsigned char>(value & 0xFF);
}

uint32_t getBigEndian32(const unsigned char* in) {
    return uint32_t{in[0]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 8 | uint32_t{in[3]};
}

// The deployment's wrap key, from the key file every process of the deployment holds.
ZkcBucket wrapKeyOfDeployment() {
    return zk::crypto::hkdfSha256(zk::crypto::readBuiltInPassPhrase(), nullptr, 0, kWrapInfo, kWrapKeyBytes);
}

// AES-256 key wrap with padding (RFC 5649): in any length of at least one
// byte; the wrapped form is the length rounded up to 8, plus 8.
ZkcBucket padWrap(const ZkcBucket& in, bool wrapping) {
    const ZkcBucket kek = wrapKeyOfDeployment();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::bad_alloc();
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    // Wrapping adds at most 15 bytes, as 1 becomes 16 and 9 become 24; unwrapping gives fewer
    // bytes than it takes.
    ZkcBucket out(in.getSize() + 16);
    int length = 0, tail = 0;
    bool ok = EVP_CipherInit_ex(ctx.get(), EVP_aes_256_wrap_pad(), nullptr, kek.getData(), nullptr, wrapping) == 1 &&
              EVP_CipherUpdate(ctx.get(), out.getData(), &length, in.getData(), static_cast<int>(in.getSize())) == 1 &&
              EVP_CipherFinal_ex(ctx.get(), out.getData() + length, &tail) == 1;
    if (!ok || length <= 0)
        ZK_THROW(wrapping ? "key wrapping failed" : "the wrapped key is damaged or was wrapped in another deployment");
    return ZkcBucket(out.getData(), static_cast<size_t>(length + tail));
}

}  // namespace

// The header holds the true length in front of the wrapped body: a 10-byte key gives 8 + 24 = 32
// bytes. An empty key stays a bare header, because the padded wrap needs at least one byte.
ZkcBucket Zkc::wrapKey(const ZkcBucket& key, bool flag) {
    const size_t size = key.getSize();
    // The limit keeps the wrapped length, 8 bytes more at this size, within the int that OpenSSL
    // takes and reports.
    if (size > 0x7FFFFFF0u) ZK_THROW("key too long to wrap");
    const ZkcBucket body = size > 0 ? padWrap(key, true) : ZkcBucket();
    ZkcBucket wrapped(kWrapHeader + body.getSize());
    unsigned char* out = wrapped.getData();
    out[0] = kWrapMagic[0];
    out[1] = kWrapMagic[1];
    out[2] = kWrapForm;
    out[3] = flag ? 1 : 0;
    putBigEndian32(out + 4, static_cast<uint32_t>(size));
    for (size_t i = 0; i < body.getSize(); ++i) out[kWrapHeader + i] = body.getData()[i];
    return wrapped;
}

ZkcBucket Zkc::unWrapKey(const ZkcBucket& wrapped) {
    const unsigned char* in = wrapped.getData();
    const size_t total = wrapped.getSize();
    // The flag byte may be 0 or 1, but its value is not passed back to the caller.
    if (total < kWrapHeader || in[0] != kWrapMagic[0] || in[1] != kWrapMagic[1] || in[2] != kWrapForm || in[3] > 1)
        ZK_THROW("not a wrapped key");
    const size_t size = getBigEndian32(in + 4);
    if (size == 0 && total == kWrapHeader) return ZkcBucket();
    // The total must fit the length exactly: 10 rounds up to 16, so it asks for 8 + 16 + 8 = 32
    // bytes, with none missing or left over.
    if (size == 0 || total != kWrapHeader + (size + 7) / 8 * 8 + 8) ZK_THROW("not a wrapped key");
    ZkcBucket key = padWrap(ZkcBucket(in + kWrapHeader, total - kWrapHeader), false);
    // The wrapped body carries its own length. A header changed from 10 to 12 passes the test of
    // the total, as both round up to 16, and is caught here.
    if (key.getSize() != size) ZK_THROW("the wrapped key is damaged or was wrapped in another deployment");
    return key;
}

std::string Zkc::wrapKeyToHex(const ZkcBucket& key, bool flag) { return bin2hex(wrapKey(key, flag)); }

// A null text is read as an empty one, so hex2bin is not handed a null pointer.
ZkcBucket Zkc::unWrapKey(const char* text) { return unWrapKey(hex2bin(text ? text : "")); }

ZkcBucket Zkc::unWrapKey(const std::string& text) { return unWrapKey(hex2bin(text)); }
