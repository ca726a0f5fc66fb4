// Random bytes, hex text and CRC-32 of the key cryptography.
#include "platform/crypto/Zkc.h"

#include <openssl/rand.h>

#include <array>

#include "platform/base/ZkException.h"

namespace {

// Takes both cases, so hex text written in upper case elsewhere can be read.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Entry n is the remainder of byte n after eight shifts, lowest bit first. For n = 128, seven
// shifts bring it to 1 and the eighth gives 0xEDB88320.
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
    // For n = 0 the random source is not called and an empty bucket is returned.
    if (n > 0 && RAND_bytes(bytes.getData(), static_cast<int>(n)) != 1) ZK_THROW("the random source failed");
    return bytes;
}

std::string Zkc::bin2hex(const ZkcBucket& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.getSize() * 2);
    const unsigned char* data = bytes.getData();
    for (size_t i = 0; i < bytes.getSize(); ++i) {
        // High half first: byte 0x3F becomes "3f".
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

ZkcBucket Zkc::hex2bin(const std::string& text) {
    // Checked first because each byte takes two digits; empty text passes and gives an empty
    // bucket.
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

uint32_t Zkc::crc32(const void* data, size_t size, uint32_t start) {
    // Built once, on the first call, and shared read-only afterwards.
    static const std::array<uint32_t, 256> table = makeCrcTable();
    uint32_t c = start;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    // To continue over a second piece, pass the complement of this result as start, since start is
    // used uninverted. No bytes with the default start give 0.
    return ~c;
}

std::unique_ptr<ZkcBlockCipher> Zkc::createCipher(int encType) {
    // Any other number gives null, not an exception, so callers must test the result.
    if (encType != ZkcBlockCipher::kAes) return nullptr;
    return std::make_unique<ZkcBlockCipher>(encType);
}
