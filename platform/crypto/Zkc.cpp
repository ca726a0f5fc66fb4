// Random bytes, hex text, key wrapping and CRC-32 of the key cryptography.
#include "platform/crypto/Zkc.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>

#include "platform/base/ZkException.h"

namespace {

constexpr unsigned char kWrapMagic[2] = {'Z', 'W'};
constexpr unsigned char kWrapForm = 1;
constexpr size_t kWrapHeader = 8;  // magic, form, flag, length
constexpr size_t kWrapCheck = 4;

void putBigEndian32(unsigned char* out, uint32_t value) {
    for (int i = 3; i >= 0; --i, value >>= 8) out[i] = static_cast<unsigned char>(value & 0xFF);
}

uint32_t getBigEndian32(const unsigned char* in) {
    return uint32_t{in[0]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 8 | uint32_t{in[3]};
}

std::array<unsigned char, SHA256_DIGEST_LENGTH> sha256(const unsigned char* data, size_t size) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(data, size, digest.data());
    return digest;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

}  // namespace

ZkcBucket Zkc::getRand(size_t n) {
    ZkcBucket bytes(n);
    if (n > 0 && RAND_bytes(bytes.getData(), static_cast<int>(n)) != 1) ZK_THROW("the random source failed");
    return bytes;
}

std::string Zkc::bin2hex(const ZkcBucket& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.getSize() * 2);
    const unsigned char* data = bytes.getData();
    for (size_t i = 0; i < bytes.getSize(); ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

ZkcBucket Zkc::hex2bin(const std::string& text) {
    if (text.size() % 2 != 0) ZK_THROW("hex text of odd length");
    ZkcBucket bytes(text.size() / 2);
    unsigned char* out = bytes.getData();
    for (size_t i = 0; i < bytes.getSize(); ++i) {
        int high = hexDigit(text[2 * i]), low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) ZK_THROW("not hex text");
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return bytes;
}

ZkcBucket Zkc::wrapKey(const ZkcBucket& key, bool flag) {
    const size_t size = key.getSize();
    if (size > 0xFFFFFFFFu - kWrapHeader - kWrapCheck) ZK_THROW("key too long to wrap");
    ZkcBucket wrapped(kWrapHeader + size + kWrapCheck);
    unsigned char* out = wrapped.getData();
    out[0] = kWrapMagic[0];
    out[1] = kWrapMagic[1];
    out[2] = kWrapForm;
    out[3] = flag ? 1 : 0;
    putBigEndian32(out + 4, static_cast<uint32_t>(size));
    for (size_t i = 0; i < size; ++i) out[kWrapHeader + i] = key.getData()[i];
    auto check = sha256(out, kWrapHeader + size);
    for (size_t i = 0; i < kWrapCheck; ++i) out[kWrapHeader + size + i] = check[i];
    return wrapped;
}

ZkcBucket Zkc::unWrapKey(const ZkcBucket& wrapped) {
    const unsigned char* in = wrapped.getData();
    const size_t total = wrapped.getSize();
    if (total < kWrapHeader + kWrapCheck || in[0] != kWrapMagic[0] || in[1] != kWrapMagic[1] || in[2] != kWrapForm ||
        in[3] > 1 || getBigEndian32(in + 4) != total - kWrapHeader - kWrapCheck)
        ZK_THROW("not a wrapped key");
    const size_t size = total - kWrapHeader - kWrapCheck;
    auto check = sha256(in, kWrapHeader + size);
    for (size_t i = 0; i < kWrapCheck; ++i)
        if (in[kWrapHeader + size + i] != check[i]) ZK_THROW("the wrapped key is damaged");
    return ZkcBucket(in + kWrapHeader, size);
}

std::string Zkc::wrapKeyToHex(const ZkcBucket& key, bool flag) { return bin2hex(wrapKey(key, flag)); }

ZkcBucket Zkc::unWrapKey(const char* text) { return unWrapKey(hex2bin(text ? text : "")); }

ZkcBucket Zkc::unWrapKey(const std::string& text) { return unWrapKey(hex2bin(text)); }

uint32_t Zkc::crc32(const void* data, size_t size, uint32_t start) {
    static const std::array<uint32_t, 256> table = makeCrcTable();
    uint32_t c = start;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::unique_ptr<ZkcBlockCipher> Zkc::createCipher(int encType) {
    if (encType != ZkcBlockCipher::kAes) return nullptr;
    return std::make_unique<ZkcBlockCipher>(encType);
}
