/*
 * Walks a statement's SQL once, giving the question marks outside quotes their bound values in
 * order. For a text value it reads backwards from the mark to find the column that the text is
 * compared with or assigned to, then looks that column up in the table's descriptor. The first
 * text longer than its column ends the walk with an error. A mark that cannot be tied to a
 * fixed-width text column of this table passes unchecked.
 */
#include "platform/db/DBTextWidth.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/db/DBResult.h"

namespace zk::db {
namespace {

// Without the cast a byte above 127 could reach isalnum as a negative number, which is undefined
// behaviour.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Reads a column name that ends just before position i (plain, or quoted with
// "", [] or ``) and moves i to its start.
bool readNameBackwards(const std::string& sql, size_t& i, std::string& name) {
    if (i > 0 && (sql[i - 1] == '"' || sql[i - 1] == ']' || sql[i - 1] == '`')) {
        const char open = sql[i - 1] == ']' ? '[' : sql[i - 1];
        // end stays on the closing quote while i walks left. For [name] with i at 6, end is 5, i
        // stops at 1 and the substring is the 4 characters between.
        const size_t end = --i;
        while (i > 0 && sql[i - 1] != open) --i;
        // The start of the text was reached without finding the opening quote.
        if (i == 0) return false;
        name = sql.substr(i, end - i);
        --i;
        return true;
    }
    const size_t end = i;
    while (i > 0 && isNameChar(sql[i - 1])) --i;
    name = sql.substr(i, end - i);
    return !name.empty();
}

struct Operand {
    std::string qualifier;
    std::string column;
};

// The column of "column = ?" or "table.column = ?" when the value at pos is
// the right side of an equality or assignment.
bool columnBefore(const std::string& sql, size_t pos, Operand& out) {
    size_t i = pos;
    auto skipBlanks = [&] {
        while (i > 0 && std::isspace(static_cast<unsigned char>(sql[i - 1]))) --i;
    };
    skipBlanks();
    if (i == 0 || sql[i - 1] != '=') return false;
    --i;
    // The = just passed may be the tail of <=, >= or !=, which is no equality.
    if (i > 0 && (sql[i - 1] == '<' || sql[i - 1] == '>' || sql[i - 1] == '!')) return false;
    skipBlanks();
    if (!readNameBackwards(sql, i, out.column)) return false;
    if (i > 0 && sql[i - 1] == '.') {
        --i;
        return readNameBackwards(sql, i, out.qualifier);
    }
    return true;
}

bool opensSelect(const std::string& sql, size_t i) {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    // The character after the word is tested too, so a name such as SELECTED does not count as a
    // sub-select.
    return strncasecmp(sql.c_str() + i, "SELECT", 6) == 0 && (i + 6 == sql.size() || !isNameChar(sql[i + 6]));
}

const ZKDBColumn* fixedTextColumn(const ZKDBFamilyDesc& table, const Operand& operand) {
    // A qualifier may be the table's object name or its class name, in either case of letters;
    // with another one, such as an alias, the text goes unchecked.
    if (!operand.qualifier.empty() && strcasecmp(operand.qualifier.c_str(), table.object) != 0 &&
        strcasecmp(operand.qualifier.c_str(), table.className) != 0)
        return nullptr;
    for (int i = 0; i < table.columnCount; ++i) {
        const ZKDBColumn& c = table.columns[i];
        if ((c.letter == 's' || c.letter == 'u') && c.size > 0 && strcasecmp(c.name, operand.column.c_str()) == 0)
            return &c;
    }
    return nullptr;
}

}  // namespace

int checkTextWidths(const ZKDBFamilyDesc& table, const StatementText& text, std::string& error) {
    // Only a bound text can overflow a column; most clauses bind numbers alone.
    if (std::none_of(text.params.begin(), text.params.end(),
                     [](const DBValue& value) { return std::holds_alternative<std::string>(value); }))
        return DB_OK;
    const std::string& sql = text.sql;
    std::vector<bool> subSelects;  // one per open parenthesis: whether it opens a sub-select
    size_t selectDepth = 0;
    size_t param = 0;
    bool quoted = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        // A doubled quote inside a literal flips the flag twice, so the scan is still inside the
        // literal after it.
        if (c == '\'') quoted = !quoted;
        if (quoted || c == '\'') continue;
        if (c == '(') {
            subSelects.push_back(opensSelect(sql, i + 1));
            // Only parentheses that open a sub-select add to the depth, so "(name = ?)" is still
            // checked.
            selectDepth += subSelects.back();
        } else if (c == ')' && !subSelects.empty()) {
            selectDepth -= subSelects.back();
            subSelects.pop_back();
        } else if (c == '?' && param < text.params.size()) {
            // The index moves on even for a value that is then skipped; otherwise later marks
            // would be paired with the wrong values.
            const auto* value = std::get_if<std::string>(&text.params[param++]);
            Operand operand;
            if (!value || selectDepth > 0 || !columnBefore(sql, i, operand)) continue;
            const ZKDBColumn* column = fixedTextColumn(table, operand);
            // One place of the size is held back: a column of size 21 takes 20 characters and
            // refuses 21.
            if (!column || value->size() <= column->size - 1) continue;
            error = std::string(table.className) + ": a text of " + std::to_string(value->size()) +
                    " characters does not fit column " + column->name + " (at most " +
                    std::to_string(column->size - 1) + ")";
            return DB_TEXT_TOO_LONG;
        }
    }
    return DB_OK;
}

}  // namespace zk::db
