#pragma once
// The layer's printf-style statement texts made safe: every numeric conversion
// and every conversion between single quotes ('%s', N'%8', 'abc%d') becomes a
// bound parameter ("?"), so one call site has one constant SQL text. A bare %s
// stays a text fragment and must be a list of numbers (digits, signs, points,
// commas, blanks; else DB_UNSAFE_TEXT); %8 is the
// national-text placeholder and is always bound. %% is a percent sign.
#include <cstdarg>
#include <string>

#include "platform/db/DBValue.h"

namespace zk::db {

struct StatementText {
    std::string sql;
    DBRowValues params;
    int error = 0;          // DB_UNSAFE_TEXT or DB_BAD_CALL when the text cannot be used
    std::string errorText;
};

StatementText formatStatement(const char* format, va_list args);
StatementText formatStatementV(const char* format, ...);
// The statement with its parameters written as SQL literals, for logs and call texts.
std::string renderStatement(const StatementText& text);
// A value as an SQL literal.
std::string sqlLiteral(const DBValue& value);

}  // namespace zk::db
