/*
 * Turns a value behind an untyped pointer into a kind and its bytes. The kind alone decides how
 * much is read, so it must fit what the pointer refers to.
 */
#include "platform/log/ArgumentInfo.h"

#include <cstdint>
#include <cstring>

namespace {

// Byte width of each numeric kind.
struct NumberKind {
    int kind;
    size_t width;
};
constexpr NumberKind kNumberKinds[] = {{5, 4}, {7, 8}, {9, 8}, {10, 8}};

std::string littleEndian(const void* value, size_t width) {
    uint64_t raw = 0;
    if (width == 4) {
        // Reading 8 bytes here would run past a 32-bit value; memcpy also works for unaligned
        // addresses.
        uint32_t narrow;
        std::memcpy(&narrow, value, sizeof(narrow));
        raw = narrow;
    } else {
        std::memcpy(&raw, value, sizeof(raw));
    }
    std::string bytes;
    // Shifts make the order independent of the machine: 258 in 4 bytes becomes 02 01 00 00.
    for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<char>((raw >> (8 * i)) & 0xFF));
    return bytes;
}

}  // namespace

void ArgumentInfo::AddArgument(const void* value, int kind) {
    for (const NumberKind& number : kNumberKinds) {
        if (number.kind == kind) {
            m_args.push_back({kind, littleEndian(value, number.width)});
            return;
        }
    }
    if (kind != 11) {
        m_args.push_back({kind, ""});  // a kind without a known width carries no bytes
        return;
    }
    const char* text = static_cast<const char*>(value);
    m_args.push_back({kind, text ? text : ""});
}
