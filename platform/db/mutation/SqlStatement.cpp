/*
 * Cuts a statement into tokens in one scan from left to right, then builds the normalised text and
 * the short id from them, all in the constructor. The scan alternates skipSpace with nextToken,
 * which leaves quoted runs, numbers and symbols to helpers that return the offset just past the
 * token. Tokens hold offsets and no text, so text() cuts them out of m_sql. Malformed text raises
 * no error: an unclosed quote or block comment runs to the end.
 */
#include "platform/db/mutation/SqlStatement.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace zk::db::mutation {
namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name stays one token without being decoded.
bool nameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool namePart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// The end of the quoted run that opens at begin and closes with close; a
// doubled closing character stands for itself.
size_t quotedEnd(const std::string& s, size_t begin, char close) {
    size_t i = begin + 1;
    while (i < s.size()) {
        if (s[i] == close) {
            // In 'it''s' the quote at offset 3 has a twin, so the scan jumps to 5 and ends at 7. A
            // bracketed name knows no doubling and ends at its first ].
            if (i + 1 < s.size() && s[i + 1] == close && close != ']') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

size_t numberEnd(const std::string& s, size_t i) {
    if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0) {
        i += 2;
        while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) ++i;
        return i;
    }
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
    // The exponent belongs to the number only when a digit follows: 2e5 is one token, while 2em
    // gives the number 2 and the word em.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            i = j;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
    }
    return i;
}

size_t symbolEnd(const std::string& s, size_t i) {
    // Tried before the pairs, since "->" would match first and leave a lone ">".
    if (s.compare(i, 3, "->>") == 0) return i + 3;
    static const char* const kTwo[] = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>", "->"};
    for (const char* two : kTwo)
        if (s.compare(i, 2, two) == 0) return i + 2;
    // Any other byte is a symbol of its own, so the scan moves on by at least one byte.
    return i + 1;
}

// One token from i on (after blanks and comments): its kind and end.
Token nextToken(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (c == '\'') return {TokenKind::String, i, quotedEnd(s, i, '\'')};
    // A blob literal such as x'0a'. This must come before the name test, which would take the x as
    // a word.
    if ((c == 'x' || c == 'X') && next == '\'') return {TokenKind::String, i, quotedEnd(s, i + 1, '\'')};
    if (c == '"' || c == '`') return {TokenKind::QuotedName, i, quotedEnd(s, i, char(c))};
    if (c == '[') return {TokenKind::QuotedName, i, quotedEnd(s, i, ']')};
    if (std::isdigit(c) || (c == '.' && std::isdigit(next))) return {TokenKind::Number, i, numberEnd(s, i)};
    if (c == '?') {
        size_t end = i + 1;
        while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
        return {TokenKind::Parameter, i, end};
    }
    if ((c == ':' || c == '@' || c == '$') && nameStart(next)) {
        size_t end = i + 1;
        while (end < s.size() && namePart(static_cast<unsigned char>(s[end]))) ++end;
        return {TokenKind::Parameter, i, end};
    }
    if (nameStart(c)) {
        size_t end = i + 1;
        while (end < s.size() && namePart(static_cast<unsigned char>(s[end]))) ++end;
        return {TokenKind::Word, i, end};
    }
    return {TokenKind::Symbol, i, symbolEnd(s, i)};
}

// Blanks and comments from i on.
size_t skipSpace(const std::string& s, size_t i) {
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        } else if (s.compare(i, 2, "--") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) return s.size();
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string::npos) return s.size();
            i += 2;
        } else {
            break;
        }
    }
    return i;
}

bool tightAfter(std::string_view token) { return token == "(" || token == "."; }
bool tightBefore(std::string_view token) { return token == ")" || token == "." || token == ","; }

// FNV-1a, 64 bits.
uint64_t hashOf(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

}  // namespace

SqlStatement::SqlStatement(std::string sql) : m_sql(std::move(sql)) {
    // i jumps to the end of the token just read, and the loop's step then skips the blanks and
    // comments behind it.
    for (size_t i = skipSpace(m_sql, 0); i < m_sql.size(); i = skipSpace(m_sql, i)) {
        m_tokens.push_back(nextToken(m_sql, i));
        i = m_tokens.back().end;
    }
    for (size_t t = 0; t < m_tokens.size(); ++t) {
        // "f(a,1)" becomes "f (a, #)": the opening parenthesis gets a blank before it but none
        // after. Words keep their case, so select and SELECT give different ids.
        if (t > 0 && !tightAfter(text(t - 1)) && !tightBefore(text(t))) m_normalised += ' ';
        switch (m_tokens[t].kind) {
            case TokenKind::String: m_normalised += "'#'"; break;
            case TokenKind::Number: m_normalised += '#'; break;
            default: m_normalised += text(t);
        }
    }
    // Sixteen digits and the closing zero. The padding with zeros keeps the leading digits in
    // place, and the id is the first ten, the top 40 bits of the hash.
    char id[17];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(hashOf(m_normalised)));
    m_id.assign(id, 10);
}

// The view points into m_sql and is good only while the statement lives. The index is not checked
// here, unlike in is().
std::string_view SqlStatement::text(size_t token) const {
    const Token& t = m_tokens[token];
    return std::string_view(m_sql).substr(t.begin, t.end - t.begin);
}

bool SqlStatement::is(size_t token, std::string_view wordOrSymbol) const {
    // An index past the last token is simply no match, so a caller may look ahead without checking
    // the count.
    if (token >= m_tokens.size()) return false;
    std::string_view t = text(token);
    if (m_tokens[token].kind == TokenKind::Symbol) return t == wordOrSymbol;
    // Quoted names, strings, numbers and parameters never match, so a column written "order" is
    // not taken for the keyword.
    if (m_tokens[token].kind != TokenKind::Word || t.size() != wordOrSymbol.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t[i])) != wordOrSymbol[i]) return false;
    return true;
}

}  // namespace zk::db::mutation
