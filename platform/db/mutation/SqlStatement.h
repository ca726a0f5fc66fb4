#pragma once
// A statement text cut into SQLite's tokens, and the name the mutation pass
// knows it by: its text with the literals taken out, hashed to a short id, so
// that texts that differ only in values pasted into them are one statement.
#include <string>
#include <string_view>
#include <vector>

namespace zk::db::mutation {

enum class TokenKind { Word, QuotedName, String, Number, Parameter, Symbol };

struct Token {
    TokenKind kind;
    size_t begin;  // byte offsets in the statement text
    size_t end;
};

class SqlStatement {
public:
    explicit SqlStatement(std::string sql);

    const std::string& sql() const { return m_sql; }
    const std::vector<Token>& tokens() const { return m_tokens; }
    std::string_view text(size_t token) const;
    // Whether token is the word (keywords compared without regard to case) or the symbol given.
    bool is(size_t token, std::string_view wordOrSymbol) const;

    // The tokens joined by single blanks (none after an opening parenthesis or
    // a dot, nor before a closing parenthesis, a dot or a comma), strings as
    // '#' and numbers as #.
    const std::string& normalised() const { return m_normalised; }
    // Ten hexadecimal digits of a hash of the normalised text.
    const std::string& id() const { return m_id; }

private:
    std::string m_sql;
    std::vector<Token> m_tokens;
    std::string m_normalised;
    std::string m_id;
};

}  // namespace zk::db::mutation
