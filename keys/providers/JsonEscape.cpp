// KeyProvider::escapeJsonString: texts placed in JSON request bodies.
#include <array>
#include <cstdio>

#include "keys/providers/KeyProvider.h"

namespace {

using Table = std::array<std::string, 256>;

// The characters that survive sanitising unchanged; makeTable asks only about bytes from 0x20 up.
bool keptWhenSanitising(int byte) {
    return byte == ' ' || byte == '+' || byte == '-' || byte == '.' || byte == ':' || byte == '=' || byte == '_' ||
           (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Holds the replacement for every byte value, so escaping is one lookup per byte. Without
// sanitising, bytes from 0x80 pass unchanged and UTF-8 text stays intact; with it each becomes
// "+", so a two-byte character gives "++".
Table makeTable(bool sanitise) {
    Table table;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            table[byte] = escaped;
        } else {
            table[byte] = sanitise && !keptWhenSanitising(byte) ? "+" : std::string(1, static_cast<char>(byte));
        }
    }
    const struct {
        int byte;
        const char* text;
    } escapes[] = {{'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\f', "\\f"}, {'\r', "\\r"},
                   {'"', "\\\""}, {'\\', "\\\\"}, {'/', "\\/"}};
    for (const auto& e : escapes) table[e.byte] = e.text;
    return table;
}

}  // namespace

std::string KeyProvider::escapeJsonString(const std::string& text, bool sanitise) {
    // Each table is built once, on first use; static initialisation is thread-safe.
    static const Table plain = makeTable(false);
    static const Table sanitising = makeTable(true);
    const Table& table = sanitise ? sanitising : plain;
    std::string out;
    out.reserve(text.size() * 2 + 2);
    // The unsigned type keeps the index within 0 to 255; a signed char could be negative.
    for (unsigned char byte : text) out += table[byte];
    return out;
}
