#include "platform/db/DBFormat.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/db/DBResult.h"

namespace zk::db {
namespace {

// One conversion of the format, read and its argument taken.
struct Conversion {
    std::string spec;  // "%-5lld" as written, without a * width
    char type = 0;     // d i u o x X c s 8 f e g a E G F A
    DBValue value;
};

bool isLengthChar(char c) { return std::strchr("hlLqjzt", c) != nullptr; }

// Reads the conversion at p (just after '%'), taking its argument; returns the
// position after it, or null for a conversion the layer does not take.
const char* readConversion(const char* p, va_list& args, Conversion& out, std::string& error) {
    const char* start = p - 1;
    // "%8" alone (not a width of 8) is the national-text placeholder.
    if (p[0] == '8' && !std::isalnum(static_cast<unsigned char>(p[1])) && p[1] != '.' && p[1] != '$') {
        out.type = '8';
        out.spec = "%8";
        const char* text = va_arg(args, const char*);
        out.value = text ? DBValue(std::string(text)) : DBValue();
        return p + 1;
    }
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    std::string widthFromArg;
    if (*p == '*') {
        widthFromArg = std::to_string(va_arg(args, int));
        ++p;
    } else {
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    std::string precisionFromArg;
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            precisionFromArg = std::to_string(va_arg(args, int));
            ++p;
        } else {
            while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        }
    }
    const char* lengthStart = p;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') p += 3;
    while (isLengthChar(*p)) ++p;
    std::string length(lengthStart, p);
    bool wide = length.find('l') != std::string::npos || length == "q" || length == "I64" || length == "j" ||
                length == "z" || length == "t";
    bool longLong = length == "ll" || length == "q" || length == "I64" || length == "j";
    out.type = *p;
    out.spec.assign(start, p + 1);
    if (!widthFromArg.empty() || !precisionFromArg.empty()) {
        // Rebuild the conversion with the numbers in place of the stars.
        std::string spec;
        bool widthDone = false;
        for (char c : out.spec) {
            if (c == '*') {
                spec += widthDone || widthFromArg.empty() ? precisionFromArg : widthFromArg;
                widthDone = true;
            } else {
                spec += c;
            }
        }
        out.spec = spec;
    }
    if (length == "I64") out.spec.replace(out.spec.find("I64"), 3, "ll");
    switch (out.type) {
        case 'd':
        case 'i':
            if (longLong)
                out.value = static_cast<long long>(va_arg(args, long long));
            else if (wide)
                out.value = static_cast<long long>(va_arg(args, long));
            else
                out.value = static_cast<long long>(va_arg(args, int));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (longLong)
                out.value = static_cast<long long>(va_arg(args, unsigned long long));
            else if (wide)
                out.value = static_cast<long long>(va_arg(args, unsigned long));
            else
                out.value = static_cast<long long>(va_arg(args, unsigned int));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            out.value = length == "L" ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
            break;
        case 'c': out.value = std::string(1, static_cast<char>(va_arg(args, int))); break;
        case 's':
        case '8': {
            const char* text = va_arg(args, const char*);
            out.value = text ? DBValue(std::string(text)) : DBValue();
            break;
        }
        default:
            error = "the conversion " + out.spec + " cannot be used in a statement text";
            return nullptr;
    }
    return p + 1;
}

// The conversion printed as printf would print it.
std::string printed(const Conversion& c) {
    if (c.type == '8' || c.type == 's' || c.type == 'c') {
        if (isNull(c.value)) return c.type == 's' ? "(null)" : "";
        std::string spec = c.spec;
        spec.back() = 's';
        std::string text = std::get<std::string>(c.value);
        int n = std::snprintf(nullptr, 0, spec.c_str(), text.c_str());
        std::string out(size_t(n > 0 ? n : 0), '\0');
        std::snprintf(out.data(), out.size() + 1, spec.c_str(), text.c_str());
        return out;
    }
    char buffer[512];
    if (auto* d = std::get_if<double>(&c.value)) {
        std::string spec = c.spec;
        size_t l = spec.find('L');
        if (l != std::string::npos) spec.erase(l, 1);
        std::snprintf(buffer, sizeof buffer, spec.c_str(), *d);
        return buffer;
    }
    // Integers: print through the 64-bit form of the same conversion.
    std::string spec = c.spec;
    char type = spec.back();
    spec.pop_back();
    while (!spec.empty() && (isLengthChar(spec.back()))) spec.pop_back();
    spec += "ll";
    spec += type;
    std::snprintf(buffer, sizeof buffer, spec.c_str(), std::get<long long>(c.value));
    return buffer;
}

bool isNumericType(char t) { return std::strchr("diufFeEgGaA", t) != nullptr; }

// A bare fragment goes into the statement as SQL, so it must be plain SQL:
// no quotes, no statement separator, no comment.
bool isPlainFragment(const std::string& text) {
    return text.find_first_of("'\";\\") == std::string::npos && text.find("--") == std::string::npos &&
           text.find("/*") == std::string::npos;
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Drops the N of N'...' that was just written (not the end of a name such as "xN").
void dropNationalPrefix(std::string& sql) {
    size_t n = sql.size();
    if (n >= 1 && (sql[n - 1] == 'N' || sql[n - 1] == 'n') && (n == 1 || !isIdentifierChar(sql[n - 2])))
        sql.pop_back();
}

}  // namespace

StatementText formatStatement(const char* format, va_list argsIn) {
    StatementText out;
    if (!format) return out;
    va_list args;
    va_copy(args, argsIn);
    const char* p = format;
    while (*p && !out.error) {
        if (*p == '\'') {
            // A quoted literal: plain when it holds no conversion, else one bound text.
            std::string value;
            int conversions = 0;
            bool nullText = false;  // a null text pointer was printed
            bool plainChars = false;
            const char* q = p + 1;
            for (;;) {
                if (!*q) break;
                if (q[0] == '\'' && q[1] == '\'') {
                    value += '\'';
                    plainChars = true;
                    q += 2;
                } else if (q[0] == '\'') {
                    break;
                } else if (q[0] == '%' && q[1] == '%') {
                    value += '%';
                    plainChars = true;
                    q += 2;
                } else if (q[0] == '%') {
                    Conversion c;
                    const char* next = readConversion(q + 1, args, c, out.errorText);
                    if (!next) {
                        out.error = DB_BAD_CALL;
                        break;
                    }
                    value += printed(c);
                    nullText = nullText || isNull(c.value);
                    ++conversions;
                    q = next;
                } else {
                    value += *q++;
                    plainChars = true;
                }
            }
            if (out.error) break;
            if (!*q) {
                out.error = DB_BAD_CALL;
                out.errorText = std::string("unterminated quoted text in: ") + format;
                break;
            }
            dropNationalPrefix(out.sql);
            if (conversions == 1 && nullText && !plainChars) {
                // '%s' of a null text is NULL, as the same input is in bound mode.
                out.sql += '?';
                out.params.emplace_back();
            } else if (conversions > 0) {
                out.sql += '?';
                out.params.emplace_back(std::move(value));
            } else {
                out.sql += '\'';
                for (char c : value) {
                    out.sql += c;
                    if (c == '\'') out.sql += '\'';
                }
                out.sql += '\'';
            }
            p = q + 1;
        } else if (p[0] == '%' && p[1] == '%') {
            out.sql += '%';
            p += 2;
        } else if (*p == '%') {
            Conversion c;
            const char* next = readConversion(p + 1, args, c, out.errorText);
            if (!next) {
                out.error = DB_BAD_CALL;
                break;
            }
            if (isNumericType(c.type) || c.type == '8') {
                out.sql += '?';
                out.params.push_back(std::move(c.value));
            } else {
                std::string fragment = printed(c);
                if (!isPlainFragment(fragment)) {
                    out.error = DB_UNSAFE_TEXT;
                    out.errorText = "a bare " + c.spec + " text must be plain SQL: " + fragment;
                    break;
                }
                out.sql += fragment;
            }
            p = next;
        } else {
            out.sql += *p++;
        }
    }
    va_end(args);
    return out;
}

StatementText formatStatementV(const char* format, ...) {
    va_list args;
    va_start(args, format);
    StatementText out = formatStatement(format, args);
    va_end(args);
    return out;
}

std::string sqlLiteral(const DBValue& value) {
    if (auto* i = std::get_if<long long>(&value)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        return buffer;
    }
    if (auto* s = std::get_if<std::string>(&value)) {
        std::string out = "'";
        for (char c : *s) {
            out += c;
            if (c == '\'') out += '\'';
        }
        return out + "'";
    }
    return "NULL";
}

std::string renderStatement(const StatementText& text) {
    std::string out;
    size_t next = 0;
    bool quoted = false;
    for (char c : text.sql) {
        if (c == '\'') quoted = !quoted;
        if (c == '?' && !quoted && next < text.params.size())
            out += sqlLiteral(text.params[next++]);
        else
            out += c;
    }
    return out;
}

}  // namespace zk::db
