#include "platform/log/LogLineFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace zk::log {
namespace {

// One conversion as written, its stars already replaced by their numbers.
struct Spec {
    std::string text;
    std::string length;  // hh h l ll L q j z t
    char type = 0;
};

// Reads the conversion after '%' at p, taking the numbers of its stars.
const char* readSpec(const char* p, Spec& spec, va_list& args) {
    spec.text.assign(1, '%');
    while (*p && std::strchr("-+ #0'", *p)) spec.text += *p++;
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
    while (*p && std::strchr("hlLqjzt", *p)) spec.length += *p++;
    spec.type = *p;
    spec.text += spec.length;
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
    std::snprintf(out.data(), out.size() + 1, spec.text.c_str(), value);
    return out;
}

std::string signedValue(const Spec& spec, va_list& args) {
    const std::string& l = spec.length;
    if (l == "ll" || l == "q" || l == "j") return printed(spec, va_arg(args, long long));
    if (l == "l" || l == "z" || l == "t") return printed(spec, va_arg(args, long));
    return printed(spec, va_arg(args, int));
}

std::string unsignedValue(const Spec& spec, va_list& args) {
    const std::string& l = spec.length;
    if (l == "ll" || l == "q" || l == "j") return printed(spec, va_arg(args, unsigned long long));
    if (l == "l" || l == "z" || l == "t") return printed(spec, va_arg(args, unsigned long));
    return printed(spec, va_arg(args, unsigned int));
}

// A text value, read no further than the line can hold.
std::string textValue(const Spec& spec, va_list& args, size_t room) {
    if (spec.length == "l") {
        const wchar_t* wide = va_arg(args, const wchar_t*);
        return escapeControls(printed(spec, wide));
    }
    const char* text = va_arg(args, const char*);
    if (!text) return printed(spec, text);
    std::string head(text, strnlen(text, room + 1));
    return escapeControls(printed(spec, head.c_str()));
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
        case 'n': (void)va_arg(args, void*); return "";  // writes into the caller's memory: never
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (spec.length == "L") return printed(spec, va_arg(args, long double));
            return printed(spec, va_arg(args, double));
        default: return spec.text;  // not a conversion: written as it stands
    }
}

}  // namespace

std::string escapeControls(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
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
    text.resize(maxBytes > mark ? maxBytes - mark : 0);
    text += std::string(kLineCutMark).substr(0, maxBytes - text.size());
}

std::string formatLine(const char* format, va_list argsIn) {
    std::string out;
    if (!format) return out;
    va_list args;
    va_copy(args, argsIn);
    for (const char* p = format; *p && out.size() <= kMaxLogLineBytes;) {
        if (*p != '%') {
            out += *p++;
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
