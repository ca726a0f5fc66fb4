/*
 * Turns a printf format and its arguments into one line of bounded length. formatLine copies
 * literal runs, readSpec rebuilds each conversion as a format of its own, and value picks the
 * argument's type from its length and letter and prints it. The helpers that read arguments share
 * one va_list by reference, so each conversion must take exactly what the caller passed for it, or
 * the later ones shift. Texts and characters go through escapeControls, and cutLine bounds the
 * result last.
 */
#include "platform/log/LogLineFormat.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace zk::log {
namespace {

// One conversion as written, its stars already replaced by their numbers.
enum class Size { kDefault, kChar, kShort, kLong, kLongLong, kLongDouble };

struct Spec {
    std::string text;
    std::string length;  // hh h l ll L q j z t
    Size size = Size::kDefault;
    char type = 0;
};

// The size picks the type given to va_arg, so this relies on size_t and ptrdiff_t being as wide as
// long, and intmax_t as long long.
Size sizeOf(const std::string& length) {
    if (length == "hh") return Size::kChar;
    if (length == "h") return Size::kShort;
    if (length == "l" || length == "z" || length == "t") return Size::kLong;
    if (length == "ll" || length == "q" || length == "j") return Size::kLongLong;
    if (length == "L") return Size::kLongDouble;
    return Size::kDefault;
}

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool isLengthChar(char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

// Reads the conversion after '%' at p, taking the numbers of its stars.
const char* readSpec(const char* p, Spec& spec, va_list& args) {
    // With a star argument of 8, "%-*.2f" becomes "%-8.2f". A width of -8 is written as "-8",
    // which printf reads as the flag '-' and width 8.
    spec.text.assign(1, '%');
    while (isFlag(*p)) spec.text += *p++;
    auto number = [&] {
        if (*p == '*') {
            spec.text += std::to_string(va_arg(args, int));
            ++p;
        }
        while (*p >= '0' && *p <= '9') spec.text += *p++;
    };
    number();
    if (*p == '.') {
        spec.text += *p++;
        number();
    }
    while (isLengthChar(*p)) spec.length += *p++;
    spec.size = sizeOf(spec.length);
    spec.type = *p;
    spec.text += spec.length;
    // The format ended inside the conversion: staying on the terminator ends formatLine's loop,
    // and type 0 makes value return the text as it stands.
    if (!*p) return p;
    spec.text += spec.type;
    return p + 1;
}

// Printed once into a buffer on the stack; only a longer value is printed again.
template <class T>
std::string printed(const Spec& spec, T value) {
    char small[128];
    int size = std::snprintf(small, sizeof small, spec.text.c_str(), value);
    if (size <= 0) return "";
    if (static_cast<size_t>(size) < sizeof small) return std::string(small, static_cast<size_t>(size));
    std::string out(static_cast<size_t>(size), '\0');
    // size leaves out the terminator, which lands on the string's own terminating byte.
    std::snprintf(out.data(), out.size() + 1, spec.text.c_str(), value);
    return out;
}

// A conversion without flags, width or precision, as most lines use them.
bool isPlain(const Spec& spec) { return spec.text.size() == spec.length.size() + 2; }

// A plain decimal conversion, printed without printf.
template <class T>
std::string decimal(T value) {
    // The longest 64-bit value takes 20 characters, as -9223372036854775808 does, so to_chars
    // cannot run out of room.
    char text[24];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

template <class T>
std::string integer(const Spec& spec, T value) {
    bool decimalType = spec.type == 'd' || spec.type == 'i' || spec.type == 'u';
    return decimalType && isPlain(spec) ? decimal(value) : printed(spec, value);
}

std::string signedValue(const Spec& spec, va_list& args) {
    switch (spec.size) {
        case Size::kLongLong: return integer(spec, va_arg(args, long long));
        case Size::kLong: return integer(spec, va_arg(args, long));
        // Narrowed here because the plain decimal path bypasses printf: "%hd" given 65537 must
        // still print 1.
        case Size::kShort: return integer(spec, static_cast<short>(va_arg(args, int)));
        case Size::kChar: return integer(spec, static_cast<signed char>(va_arg(args, int)));
        default: return integer(spec, va_arg(args, int));
    }
}

std::string unsignedValue(const Spec& spec, va_list& args) {
    switch (spec.size) {
        case Size::kLongLong: return integer(spec, va_arg(args, unsigned long long));
        case Size::kLong: return integer(spec, va_arg(args, unsigned long));
        case Size::kShort: return integer(spec, static_cast<unsigned short>(va_arg(args, unsigned int)));
        case Size::kChar: return integer(spec, static_cast<unsigned char>(va_arg(args, unsigned int)));
        default: return integer(spec, va_arg(args, unsigned int));
    }
}

// A text value, read no further than the line can hold.
std::string textValue(const Spec& spec, va_list& args, size_t room) {
    if (spec.size == Size::kLong && spec.length == "l") {
        const wchar_t* wide = va_arg(args, const wchar_t*);
        return escapeControls(printed(spec, wide));
    }
    const char* text = va_arg(args, const char*);
    if (!text) return printed(spec, text);
    // One byte more than the room is kept, so a longer text pushes the line past its limit and
    // cutLine marks it as cut.
    std::string head(text, strnlen(text, room + 1));
    return escapeControls(isPlain(spec) ? head : printed(spec, head.c_str()));
}

// The conversion's value as printf prints it; texts and characters escaped.
std::string value(const Spec& spec, va_list& args, size_t room) {
    switch (spec.type) {
        case 'd':
        case 'i': return signedValue(spec, args);
        case 'u':
        case 'o':
        case 'x':
        case 'X': return unsignedValue(spec, args);
        case 'c': return escapeControls(printed(spec, va_arg(args, int)));
        case 's': return textValue(spec, args, room);
        case 'p': return printed(spec, va_arg(args, void*));
        // The pointer is still taken from the list, so that the conversions after it read their
        // own arguments.
        case 'n': (void)va_arg(args, void*); return "";  // writes into the caller's memory: never
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (spec.size == Size::kLongDouble) return printed(spec, va_arg(args, long double));
            return printed(spec, va_arg(args, double));
        default: return spec.text;  // not a conversion: written as it stands
    }
}

}  // namespace

std::string escapeControls(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
        if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

void cutLine(std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return;
    const size_t mark = std::strlen(kLineCutMark);
    // With maxBytes 20 and the 11-byte mark, 9 bytes of text stay. With maxBytes 5 no text stays
    // and the mark itself is cut to 5 bytes.
    text.resize(maxBytes > mark ? maxBytes - mark : 0);
    text += std::string(kLineCutMark).substr(0, maxBytes - text.size());
}

std::string formatLine(const char* format, va_list argsIn) {
    std::string out;
    if (!format) return out;
    va_list args;
    // The copy leaves the caller's list untouched, and a local va_list can bind to the helpers'
    // va_list& even where the type is an array and the parameter has become a pointer.
    va_copy(args, argsIn);
    // The loop stops once out is over the limit, so the room passed to value below cannot wrap
    // under zero.
    for (const char* p = format; *p && out.size() <= kMaxLogLineBytes;) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const size_t run = next ? static_cast<size_t>(next - p) : std::strlen(p);
            out.append(p, run);
            p += run;
        } else if (p[1] == '%') {
            out += '%';
            p += 2;
        } else {
            Spec spec;
            p = readSpec(p + 1, spec, args);
            out += value(spec, args, kMaxLogLineBytes - out.size());
        }
    }
    va_end(args);
    cutLine(out, kMaxLogLineBytes);
    return out;
}

}  // namespace zk::log
