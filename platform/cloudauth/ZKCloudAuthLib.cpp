/*
 * Turns bytes into base64 text and back, in the standard and the URL-safe alphabet. The public
 * methods only choose the alphabet and the padding; encode and decode do the work. The two
 * alphabets differ in their last two characters alone.
 */
#include "platform/cloudauth/ZKCloudAuthLib.h"

#include <array>

namespace {

constexpr const char* kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char* kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(const std::string& bytes, const char* alphabet, bool pad) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // A last group of n bytes is filled up with zero bits and gives n + 1 characters: the
        // single byte 0x4D becomes TQ, followed by == when padded.
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        unsigned long group = 0;
        for (size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        for (size_t j = 0; j < 4; ++j) {
            if (j <= n) text += alphabet[(group >> (18 - 6 * j)) & 0x3F];
            else if (pad) text += '=';
        }
    }
    return text;
}

// text and bytes must be different strings, as bytes is emptied before text is read.
bool decode(const std::string& text, const char* alphabet, std::string& bytes) {
    bytes.clear();
    std::array<int, 256> value;
    value.fill(-1);
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(alphabet[i])] = i;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '=' && text.size() - end < 2) --end;
    // One leftover character holds 6 bits, too few for a byte. Text with padding must also fill
    // whole groups of four, so TQ and TQ== pass but TQ= fails.
    if (end % 4 == 1 || (end != text.size() && text.size() % 4 != 0)) return false;
    unsigned long group = 0;
    int bits = 0;
    for (size_t i = 0; i < end; ++i) {
        const int v = value[static_cast<unsigned char>(text[i])];
        if (v < 0) {
            bytes.clear();
            return false;
        }
        group = (group << 6 | static_cast<unsigned long>(v)) & 0xFFFFFF;
        bits += 6;
        // For TQ the values 19 and 16 make 12 bits: the upper 8 give 0x4D and the lower 4 are left
        // over.
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return true;
}

}  // namespace

std::string ZKCloudAuthLib::base64encode(const std::string& bytes) { return encode(bytes, kStandard, true); }

bool ZKCloudAuthLib::base64decode(const std::string& text, std::string& bytes) {
    return decode(text, kStandard, bytes);
}

std::string ZKCloudAuthLib::base64UrlEncode(const std::string& bytes) { return encode(bytes, kUrlSafe, false); }

bool ZKCloudAuthLib::base64UrlDecode(const std::string& text, std::string& bytes) {
    return decode(text, kUrlSafe, bytes);
}
