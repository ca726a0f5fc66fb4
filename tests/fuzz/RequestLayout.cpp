/*
 * Turns the compiler's dump of a marked record into lists of field offsets. After mark() has
 * filled the record, the dump calls onLine() with a field's declaration and then with its value:
 * the value gives the offset, the declaration decides which list gets it. The pending declaration
 * and the layout are shared statics, so two scans must not overlap.
 */
#include "tests/fuzz/RequestLayout.h"

#include <cstdarg>
#include <cstring>
#include <regex>
#include <string>

namespace layoutscan {
namespace {

// The upper 16 bits are the mark; the lower 16 hold the index of the 8-byte word, so a record may
// span at most 65536 words.
constexpr uint32_t kLowMark = 0x5A5A0000, kHighMark = 0xA5A50000, kMarkMask = 0xFFFF0000;

std::string declaration;  // the field the next value line belongs to: "type name : "

// The offset a marked 32-bit value was read from, or -1.
long offsetOf32(uint32_t value) {
    const long word = value & 0xFFFF;
    if ((value & kMarkMask) == kLowMark) return word * 8;
    // For example, 0xA5A50002 is the upper half of word 2, at offset 2 * 8 + 4 = 20.
    if ((value & kMarkMask) == kHighMark) return word * 8 + 4;
    return -1;
}

long offsetOf64(uint64_t value) {
    const long low = offsetOf32(static_cast<uint32_t>(value));
    // Both halves must name the same word: 0xA5A500025A5A0002 gives 16.
    return low >= 0 && (low % 8) == 0 && (value >> 32) == (kHighMark | (low / 8)) ? low : -1;
}

bool isCount(const std::string& decl) {
    static const std::regex name(R"(\b(num\w*|\w*[Cc]ount|n[A-Z]\w*) : $)");
    return std::regex_search(decl, name);
}

void pointer(uint64_t value) {
    const long at = offsetOf64(value);
    // An array inside the record comes as its address, or (clang 14) its first element.
    if (at < 0 || declaration.find('[') != std::string::npos) return;
    static const std::regex numbers(R"(^\s*(const )?(u?int(8|16|32|64)_t|unsigned|int|long)[ \w]*\*)");
    static const std::regex records(R"(^\s*(const )?struct \w+ \*)");
    RequestLayout& l = current();
    const size_t offset = static_cast<size_t>(at);
    // Tested first because "unsigned char *" would also match numbers; a pointer that fits no
    // test, such as void *, goes to nulls.
    if (declaration.find("char *") != std::string::npos) l.texts.push_back(offset);
    else if (std::regex_search(declaration, numbers)) l.numberArrays.push_back(offset);
    else if (std::regex_search(declaration, records)) l.recordArrays.push_back(offset);
    else l.nulls.push_back(offset);
}

}  // namespace

RequestLayout& current() {
    static RequestLayout layout;
    return layout;
}

void mark(void* record, size_t size) {
    auto* bytes = static_cast<unsigned char*>(record);
    for (size_t word = 0; word * 8 < size; ++word) {
        const uint64_t value = (static_cast<uint64_t>(kHighMark | word) << 32) | (kLowMark | word);
        std::memcpy(bytes + word * 8, &value, std::min<size_t>(8, size - word * 8));
    }
}

int onLine(const char* format, ...) {
    const std::string f(format);
    if (f.empty() || f[0] != '%') {
        declaration = f;
        return 0;
    }
    va_list args;
    va_start(args, format);
    // Even for %s the argument is a mark and not an address, so it is taken as a number and never
    // followed.
    if (f[1] == 's' || f[1] == 'p') {
        pointer(reinterpret_cast<uint64_t>(va_arg(args, void*)));
    } else if (f[1] == 'f' || f.compare(1, 2, "lf") == 0 || f[1] == 'L') {
        (void)va_arg(args, double);
    } else if (f[1] == 'l') {
        const long at = offsetOf64(static_cast<uint64_t>(va_arg(args, long long)));
        if (at >= 0 && isCount(declaration)) current().counts64.push_back(static_cast<size_t>(at));
    } else {
        const long at = offsetOf32(static_cast<uint32_t>(va_arg(args, int)));
        // A 16-bit field holds only part of a mark, so h formats are skipped.
        if (at >= 0 && isCount(declaration) && f.compare(1, 1, "h") != 0)
            current().counts32.push_back(static_cast<size_t>(at));
    }
    va_end(args);
    return 0;
}

}  // namespace layoutscan
