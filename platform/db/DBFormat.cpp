#include "platform/db/DBFormat.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/DBResult.h"

namespace zk::db {
namespace {

// One conversion of a format as written ("%-5lld"), without its argument.
struct ConversionSpec {
    std::string spec;  // as written, I64 turned into ll; stars kept
    char type = 0;     // d i u o x X c s 8 f e g a E G F A
    bool starWidth = false;
    bool starPrecision = false;
    bool wide = false;      // l, q, I64, j, z, t
    bool longLong = false;  // ll, q, I64, j
    bool longDouble = false;
};

// One conversion with its argument taken.
struct Conversion {
    std::string spec;  // with the numbers of any stars in place
    char type = 0;
    DBValue value;
};

bool isLengthChar(char c) { return std::strchr("hlLqjzt", c) != nullptr; }

// Reads the conversion at p (just after '%'); returns the position after it,
// or null for a conversion the layer does not take.
const char* parseConversion(const char* p, ConversionSpec& out, std::string& error) {
    const char* start = p - 1;
    // "%8" alone (not a width of 8) is the national-text placeholder.
    if (p[0] == '8' && !std::isalnum(static_cast<unsigned char>(p[1])) && p[1] != '.' && p[1] != '$') {
        out.type = '8';
        out.spec = "%8";
        return p + 1;
    }
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    if (*p == '*') {
        out.starWidth = true;
        ++p;
    } else {
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            out.starPrecision = true;
            ++p;
        } else {
            while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        }
    }
    const char* lengthStart = p;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') p += 3;
    while (isLengthChar(*p)) ++p;
    std::string length(lengthStart, p);
    out.wide = length.find('l') != std::string::npos || length == "q" || length == "I64" || length == "j" ||
               length == "z" || length == "t";
    out.longLong = length == "ll" || length == "q" || length == "I64" || length == "j";
    out.longDouble = length == "L";
    out.type = *p;
    out.spec.assign(start, p + 1);
    if (length == "I64") out.spec.replace(out.spec.find("I64"), 3, "ll");
    if (!std::strchr("diuoxXfFeEgGaAcs", out.type) || !out.type) {
        error = "the conversion " + out.spec + " cannot be used in a statement text";
        return nullptr;
    }
    return p + 1;
}

// Takes the conversion's arguments (stars first, then the value).
Conversion takeArgument(const ConversionSpec& c, va_list& args) {
    Conversion out;
    out.type = c.type;
    out.spec = c.spec;
    if (c.starWidth || c.starPrecision) {
        std::string width = c.starWidth ? std::to_string(va_arg(args, int)) : "";
        std::string precision = c.starPrecision ? std::to_string(va_arg(args, int)) : "";
        std::string spec;
        bool widthDone = !c.starWidth;
        for (char ch : c.spec) {
            if (ch != '*') {
                spec += ch;
            } else {
                spec += widthDone ? precision : width;
                widthDone = true;
            }
        }
        out.spec = spec;
    }
    switch (c.type) {
        case 'd':
        case 'i':
            if (c.longLong)
                out.value = static_cast<long long>(va_arg(args, long long));
            else if (c.wide)
                out.value = static_cast<long long>(va_arg(args, long));
            else
                out.value = static_cast<long long>(va_arg(args, int));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (c.longLong)
                out.value = static_cast<long long>(va_arg(args, unsigned long long));
            else if (c.wide)
                out.value = static_cast<long long>(va_arg(args, unsigned long));
            else
                out.value = static_cast<long long>(va_arg(args, unsigned int));
            break;
        case 'c': out.value = std::string(1, static_cast<char>(va_arg(args, int))); break;
        case 's':
        case '8': {
            const char* text = va_arg(args, const char*);
            out.value = text ? DBValue(std::string(text)) : DBValue();
            break;
        }
        default: out.value = c.longDouble ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
    }
    return out;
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

// A bare fragment goes into the statement as SQL, and callers build it from
// numbers only (a list of ids): digits, signs, points, commas and blanks. Any
// other character could change what the statement does ("0) OR (1=1"), and
// "--" would make a comment of the rest.
bool isNumberList(const std::string& text) {
    return text.find_first_not_of("0123456789+-., \t") == std::string::npos && text.find("--") == std::string::npos;
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Drops the N of N'...' that was just written (not the end of a name such as "xN").
void dropNationalPrefix(std::string& sql) {
    size_t n = sql.size();
    if (n >= 1 && (sql[n - 1] == 'N' || sql[n - 1] == 'n') && (n == 1 || !isIdentifierChar(sql[n - 2])))
        sql.pop_back();
}

}  // namespace

namespace {

// A format read once: SQL text, bare conversions, and quoted literals (plain,
// or holding conversions whose printed values make one bound text).
struct QuotedPart {
    std::string literal;  // when !isConversion
    bool isConversion = false;
    ConversionSpec conversion;
};

struct FormatPiece {
    enum Kind { kText, kBare, kQuoted } kind = kText;
    std::string text;  // kText: the SQL; kQuoted without conversions: the literal, quotes doubled
    ConversionSpec conversion;       // kBare
    std::vector<QuotedPart> parts;   // kQuoted with conversions
    int conversions = 0;
    bool plainChars = false;         // the quoted literal has characters of its own
};

struct ParsedFormat {
    std::vector<FormatPiece> pieces;
    int error = 0;
    std::string errorText;
};

void addText(ParsedFormat& out, char c) {
    if (out.pieces.empty() || out.pieces.back().kind != FormatPiece::kText) out.pieces.push_back({});
    out.pieces.back().text += c;
}

// Reads the quoted literal after the quote at p; returns the position after its closing quote, or null.
const char* parseQuoted(const char* p, const char* format, ParsedFormat& out) {
    FormatPiece piece;
    piece.kind = FormatPiece::kQuoted;
    std::string value;
    auto addLiteral = [&](char c) {
        value += c;
        piece.plainChars = true;
        if (piece.parts.empty() || piece.parts.back().isConversion) piece.parts.push_back({});
        piece.parts.back().literal += c;
    };
    const char* q = p + 1;
    for (;;) {
        if (!*q) {
            out.error = DB_BAD_CALL;
            out.errorText = std::string("unterminated quoted text in: ") + format;
            return nullptr;
        }
        if (q[0] == '\'' && q[1] == '\'') {
            addLiteral('\'');
            q += 2;
        } else if (q[0] == '\'') {
            break;
        } else if (q[0] == '%' && q[1] == '%') {
            addLiteral('%');
            q += 2;
        } else if (q[0] == '%') {
            QuotedPart part;
            part.isConversion = true;
            q = parseConversion(q + 1, part.conversion, out.errorText);
            if (!q) {
                out.error = DB_BAD_CALL;
                return nullptr;
            }
            piece.parts.push_back(std::move(part));
            ++piece.conversions;
        } else {
            addLiteral(*q++);
        }
    }
    if (piece.conversions == 0) {
        piece.text = "'";
        for (char c : value) {
            piece.text += c;
            if (c == '\'') piece.text += '\'';
        }
        piece.text += '\'';
        piece.parts.clear();
    }
    out.pieces.push_back(std::move(piece));
    return q + 1;
}

ParsedFormat parseFormat(const char* format) {
    ParsedFormat out;
    const char* p = format;
    while (!out.error && *p) {
        if (*p == '\'') {
            p = parseQuoted(p, format, out);
        } else if (p[0] == '%' && p[1] == '%') {
            addText(out, '%');
            p += 2;
        } else if (*p == '%') {
            FormatPiece piece;
            piece.kind = FormatPiece::kBare;
            p = parseConversion(p + 1, piece.conversion, out.errorText);
            if (!p) out.error = DB_BAD_CALL;
            else out.pieces.push_back(std::move(piece));
        } else {
            addText(out, *p++);
        }
    }
    return out;
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Call sites use a few constant texts over and over: each thread keeps them parsed.
const ParsedFormat& parsedFormat(const char* format) {
    constexpr size_t kMaxFormats = 1024;
    thread_local std::unordered_map<std::string, ParsedFormat, TextHash, std::equal_to<>> cache;
    if (auto found = cache.find(std::string_view(format)); found != cache.end()) return found->second;
    if (cache.size() >= kMaxFormats) cache.clear();
    return cache.emplace(format, parseFormat(format)).first->second;
}

void applyQuoted(const FormatPiece& piece, va_list& args, StatementText& out) {
    dropNationalPrefix(out.sql);
    if (piece.conversions == 0) {
        out.sql += piece.text;
        return;
    }
    std::string value;
    bool nullText = false;  // a null text pointer was printed
    for (const QuotedPart& part : piece.parts) {
        if (!part.isConversion) {
            value += part.literal;
            continue;
        }
        Conversion c = takeArgument(part.conversion, args);
        value += printed(c);
        nullText = nullText || isNull(c.value);
    }
    out.sql += '?';
    // '%s' of a null text is NULL, as the same input is in bound mode.
    if (piece.conversions == 1 && nullText && !piece.plainChars)
        out.params.emplace_back();
    else
        out.params.emplace_back(std::move(value));
}

void applyBare(const FormatPiece& piece, va_list& args, StatementText& out) {
    Conversion c = takeArgument(piece.conversion, args);
    if (isNumericType(c.type) || c.type == '8') {
        out.sql += '?';
        out.params.push_back(std::move(c.value));
        return;
    }
    std::string fragment = printed(c);
    if (!isNumberList(fragment)) {
        out.error = DB_UNSAFE_TEXT;
        out.errorText = "a bare " + c.spec + " text must be a list of numbers; refused a text of " +
                        std::to_string(fragment.size()) + " characters";
        return;
    }
    out.sql += fragment;
}

}  // namespace

StatementText formatStatement(const char* format, va_list argsIn) {
    StatementText out;
    if (!format) return out;
    const ParsedFormat& parsed = parsedFormat(format);
    if (parsed.error) {
        out.error = parsed.error;
        out.errorText = parsed.errorText;
        return out;
    }
    va_list args;
    va_copy(args, argsIn);
    for (const FormatPiece& piece : parsed.pieces) {
        if (piece.kind == FormatPiece::kText)
            out.sql += piece.text;
        else if (piece.kind == FormatPiece::kQuoted)
            applyQuoted(piece, args, out);
        else
            applyBare(piece, args, out);
        if (out.error) break;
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
