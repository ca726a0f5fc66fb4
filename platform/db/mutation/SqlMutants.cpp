#include "platform/db/mutation/SqlMutants.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <tuple>

namespace zk::db::mutation {
namespace {

using Words = std::span<const std::string_view>;

struct KindFacts {
    const char* name;
    int group;  // of the kinds that came into the pass together; see SqlMutants.h
};
// In the order of MutationKind.
constexpr KindFacts kKinds[] = {{"and-true", 0},    {"or-false", 0},    {"comparison", 0},
                                {"in-member", 0},   {"order-desc", 0},  {"number", 0},
                                {"select-swap", 1}, {"set-dropped", 1}, {"values-swap", 1}};
static_assert(std::size(kKinds) == size_t(MutationKind::ValuesSwapped) + 1);
const KindFacts& facts(MutationKind kind) { return kKinds[size_t(kind)]; }

// Statements that read or change rows; definitions and transaction control have no points.
constexpr std::string_view kRowStatements[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "REPLACE", "VALUES"};
// Words that end the condition of a WHERE, ON or HAVING at its own depth.
constexpr std::string_view kConditionEnds[] = {
    "GROUP", "ORDER", "LIMIT", "HAVING", "WINDOW", "UNION", "INTERSECT", "EXCEPT", "JOIN",   "INNER", "LEFT", "RIGHT",
    "FULL",  "CROSS", "NATURAL", "WHERE", "RETURNING", "ON", "DO", "FROM", "SET", "VALUES", "SELECT"};
// Words that end the terms of an ORDER BY (a window's frame among them).
constexpr std::string_view kOrderEnds[] = {"LIMIT",  "UNION", "INTERSECT", "EXCEPT",
                                           "WINDOW", "ROWS",  "RANGE",     "GROUPS"};
constexpr std::string_view kSubquery[] = {"SELECT", "WITH", "VALUES"};
// What ends the list of a SET.
constexpr std::string_view kSetEnds[] = {")", ";", "WHERE", "FROM", "RETURNING"};
// What ends the result columns of a SELECT at its own depth.
constexpr std::string_view kResultEnds[] = {"FROM",  "WHERE", "GROUP",     "HAVING", "WINDOW",
                                            "ORDER", "LIMIT", "UNION", "INTERSECT", "EXCEPT"};

struct Flip {
    std::string_view from;
    std::string_view to;
};
constexpr Flip kFlips[] = {{"=", "<>"}, {"==", "<>"}, {"<>", "="}, {"!=", "="},
                           {"<", "<="}, {"<=", "<"},  {">", ">="}, {">=", ">"}};

struct Range {
    size_t first;  // tokens [first, last)
    size_t last;
    bool empty() const { return first >= last; }
};

std::string movedNumber(std::string_view text) {
    unsigned long long value = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
    if (error == std::errc() && stop == end) return value == ~0ull ? std::string() : std::to_string(value + 1);
    char moved[32];
    std::snprintf(moved, sizeof moved, "%.15g", std::strtod(std::string(text).c_str(), nullptr) + 1);
    return moved;
}

class PointFinder {
public:
    explicit PointFinder(const SqlStatement& s) : m_s(s), m_t(s.tokens()), m_n(m_t.size()) {
        matchUnits();
        numberParameters();
    }

    std::vector<MutationPoint> points() {
        size_t first = 0;
        while (m_s.is(first, "(")) ++first;
        if (!isAny(first, kRowStatements)) return {};
        markAssignments();
        for (size_t i = 0; i < m_n; ++i) {
            if (m_s.is(i, "WHERE") || m_s.is(i, "HAVING") || (m_s.is(i, "ON") && !m_s.is(i + 1, "CONFLICT")))
                conditions({i + 1, clauseEnd(i + 1, kConditionEnds, true)});
            if (m_s.is(i, "IN") && m_s.is(i + 1, "(")) inList(i + 1);
            if (m_s.is(i, "ORDER") && m_s.is(i + 1, "BY"))
                for (Range term : splitAt({i + 2, clauseEnd(i + 2, kOrderEnds, false)}, ",")) orderTerm(term);
            comparison(i);
            number(i);
            if (m_s.is(i, "SELECT")) resultColumns(i + 1);
            if (m_s.is(i, "SET")) setList(i + 1);
            if (m_s.is(i, "VALUES")) valuesRows(i + 1);
        }
        std::stable_sort(m_found.begin(), m_found.end(), [](const Found& a, const Found& b) {
            return std::tuple(facts(a.point.kind).group, a.anchor, a.point.kind) <
                   std::tuple(facts(b.point.kind).group, b.anchor, b.point.kind);
        });
        std::vector<MutationPoint> points;
        for (Found& found : m_found) points.push_back(std::move(found.point));
        return points;
    }

private:
    struct Found {
        size_t anchor;  // the token where the change starts: points are numbered in this order
        MutationPoint point;
    };

    bool isAny(size_t token, Words words) const {
        return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return m_s.is(token, w); });
    }
    size_t begin(size_t token) const { return m_t[token].begin; }
    size_t end(size_t token) const { return m_t[token].end; }
    // Past the token, or past a whole parenthesis or CASE ... END that opens there.
    size_t skip(size_t token) const { return m_unitEnd[token]; }
    bool hasParameters(Range r) const {
        for (size_t i = r.first; i < r.last; ++i)
            if (m_t[i].kind == TokenKind::Parameter) return true;
        return false;
    }

    void matchUnits() {
        m_unitEnd.resize(m_n);
        std::vector<size_t> open;
        for (size_t i = 0; i < m_n; ++i) {
            m_unitEnd[i] = i + 1;
            if (m_s.is(i, "(") || m_s.is(i, "CASE")) {
                open.push_back(i);
            } else if (m_s.is(i, ")")) {
                while (!open.empty() && !m_s.is(open.back(), "(")) open.pop_back();
                if (!open.empty()) {
                    m_unitEnd[open.back()] = i + 1;
                    open.pop_back();
                }
            } else if (m_s.is(i, "END") && !open.empty() && m_s.is(open.back(), "CASE")) {
                m_unitEnd[open.back()] = i + 1;
                open.pop_back();
            }
        }
        for (size_t i : open) m_unitEnd[i] = m_n;
    }

    // SQLite numbers a bare ? one past the largest number so far; ?N is N.
    void numberParameters() {
        m_number.assign(m_n, 0);
        int largest = 0;
        for (size_t i = 0; i < m_n; ++i) {
            if (m_t[i].kind != TokenKind::Parameter) continue;
            std::string_view text = m_s.text(i);
            if (text[0] != '?') {
                m_named = true;
                continue;
            }
            m_number[i] = text.size() == 1 ? largest + 1 : std::atoi(std::string(text.substr(1)).c_str());
            largest = std::max(largest, m_number[i]);
        }
    }

    // The = that gives a column its value in a SET list is no comparison.
    void markAssignments() {
        m_assignment.assign(m_n, false);
        for (size_t i = 0; i < m_n; ++i) {
            if (!m_s.is(i, "SET")) continue;
            bool assigned = false;
            for (size_t j = i + 1; j < m_n && !isAny(j, kSetEnds); j = skip(j)) {
                if (m_s.is(j, ",")) assigned = false;
                else if (!assigned && m_s.is(j, "=")) m_assignment[j] = assigned = true;
            }
        }
    }

    size_t clauseEnd(size_t from, Words ends, bool commaEnds) const {
        size_t j = from;
        while (j < m_n && !m_s.is(j, ")") && !m_s.is(j, ";") && !(commaEnds && m_s.is(j, ",")) && !isAny(j, ends))
            j = skip(j);
        return j;
    }

    // The parts of r between its own (not nested) separators; the AND of a BETWEEN separates nothing.
    std::vector<Range> splitAt(Range r, std::string_view separator) const {
        std::vector<Range> parts;
        size_t from = r.first;
        bool between = false;
        for (size_t j = r.first; j < r.last; j = skip(j)) {
            if (separator == "AND" && m_s.is(j, "BETWEEN")) {
                between = true;
            } else if (m_s.is(j, separator)) {
                if (between) {
                    between = false;
                    continue;
                }
                parts.push_back({from, j});
                from = j + 1;
            }
        }
        parts.push_back({from, r.last});
        return parts;
    }

    // The text of r with every bare ? written with its number.
    std::string numbered(Range r) const {
        std::string text;
        for (size_t i = r.first; i < r.last; ++i) {
            if (i > r.first) text.append(m_s.sql(), end(i - 1), begin(i) - end(i - 1));
            text += m_number[i] && m_s.text(i) == "?" ? "?" + std::to_string(m_number[i]) : std::string(m_s.text(i));
        }
        return text;
    }
    std::string textOf(Range r) const { return m_s.sql().substr(begin(r.first), end(r.last - 1) - begin(r.first)); }

    // Records a point; it is shown as the bytes [showBegin, showEnd) before and after the edits.
    void add(size_t anchor, MutationKind kind, std::vector<Edit> edits, size_t showBegin, size_t showEnd) {
        MutationPoint point{kind, std::move(edits), m_s.sql().substr(showBegin, showEnd - showBegin), {}};
        size_t at = showBegin;
        for (const Edit& edit : point.edits) {
            if (edit.begin < showBegin || edit.end > showEnd) continue;
            point.after.append(m_s.sql(), at, edit.begin - at);
            point.after += edit.text;
            at = edit.end;
        }
        point.after.append(m_s.sql(), at, showEnd - at);
        m_found.push_back({anchor, std::move(point)});
    }

    void wrap(Range r, MutationKind kind, const char* tail) {
        if (r.empty()) return;
        const size_t from = begin(r.first), to = end(r.last - 1);
        add(r.first, kind, {{from, to, "(" + textOf(r) + tail}}, from, to);
    }

    // The operands of the ORs and ANDs of a condition, and of those in parentheses within it.
    void conditions(Range r) {
        if (r.empty()) return;
        std::vector<Range> alternatives = splitAt(r, "OR");
        for (Range alternative : alternatives) {
            if (alternatives.size() > 1) wrap(alternative, MutationKind::OrOperandFalse, " AND 0)");
            std::vector<Range> operands = splitAt(alternative, "AND");
            for (Range operand : operands) {
                if (operands.size() > 1) wrap(operand, MutationKind::AndOperandTrue, " OR 1)");
                size_t open = operand.first + (m_s.is(operand.first, "NOT") ? 1 : 0);
                if (m_s.is(open, "(") && skip(open) == operand.last && m_s.is(operand.last - 1, ")") &&
                    !isAny(open + 1, kSubquery))
                    conditions({open + 1, operand.last - 1});
            }
        }
    }

    // A name written against the parenthesis after it: a call.
    bool calls(size_t token) const {
        return token + 1 < m_n && m_t[token].kind == TokenKind::Word && m_s.is(token + 1, "(") &&
               end(token) == begin(token + 1);
    }
    // The first token of the operand that ends just before token i (a dotted
    // name, a parenthesis or a call), to show a comparison whole.
    size_t operandBefore(size_t i) const {
        size_t first = i - 1;
        if (m_s.is(first, ")")) {
            for (int depth = 0; first > 0; --first) {
                depth += m_s.is(first, ")") ? 1 : m_s.is(first, "(") ? -1 : 0;
                if (depth == 0) break;
            }
            if (first > 0 && calls(first - 1)) --first;
        }
        while (first >= 2 && m_s.is(first - 1, ".")) first -= 2;
        return first;
    }
    // Past the operand that starts just after token i.
    size_t operandAfter(size_t i) const {
        size_t last = i + 1;
        while (last + 2 < m_n && m_s.is(last + 1, ".")) last += 2;
        return calls(last) ? skip(last + 1) : skip(last);
    }

    void comparison(size_t i) {
        if (m_t[i].kind != TokenKind::Symbol || m_assignment[i] || i == 0 || i + 1 == m_n) return;
        for (const Flip& flip : kFlips)
            if (m_s.text(i) == flip.from)
                add(i, MutationKind::ComparisonFlipped, {{begin(i), end(i), std::string(flip.to)}},
                    begin(operandBefore(i)), end(operandAfter(i) - 1));
    }

    // The 1 of EXISTS (SELECT 1 FROM ...) is read by no one.
    bool existenceProbe(size_t i) const {
        return i >= 3 && m_s.is(i - 1, "SELECT") && m_s.is(i - 2, "(") && m_s.is(i - 3, "EXISTS") &&
               (m_s.is(i + 1, "FROM") || m_s.is(i + 1, ")"));
    }

    void number(size_t i) {
        if (m_t[i].kind != TokenKind::Number || existenceProbe(i)) return;
        std::string moved = movedNumber(m_s.text(i));
        if (!moved.empty())
            add(i, MutationKind::NumberMoved, {{begin(i), end(i), moved}}, begin(i > 0 ? i - 1 : i),
                end(i + 1 < m_n ? i + 1 : i));
    }

    void inList(size_t open) {
        const size_t close = skip(open) - 1;
        if (close >= m_n || !m_s.is(close, ")") || close == open + 1 || isAny(open + 1, kSubquery)) return;
        std::vector<Range> members = splitAt({open + 1, close}, ",");
        if (members.size() < 2) return;
        for (size_t k = 0; k < members.size(); ++k)
            if (!members[k].empty()) dropMember(members, k, begin(open), end(close));
    }

    // Part k of a list of two or more goes with a comma beside it.
    void dropPart(const std::vector<Range>& parts, size_t k, MutationKind kind, size_t showBegin, size_t showEnd) {
        const Range m = parts[k];
        const size_t from = k + 1 < parts.size() ? begin(m.first) : end(parts[k - 1].last - 1);
        const size_t to = k + 1 < parts.size() ? begin(parts[k + 1].first) : end(m.last - 1);
        add(m.first, kind, {{from, to, ""}}, showBegin, showEnd);
    }

    // A member without parameters goes with its comma. One with parameters
    // must keep them (every value is still bound): it becomes another member
    // of the list, which a duplicate does not change, chosen by a CASE that
    // still reads it.
    void dropMember(const std::vector<Range>& members, size_t k, size_t showBegin, size_t showEnd) {
        const Range m = members[k];
        if (!hasParameters(m)) return dropPart(members, k, MutationKind::InMemberDropped, showBegin, showEnd);
        size_t other = members.size();
        for (size_t j = 0; j < members.size(); ++j)
            if (j != k && !members[j].empty() && (other == members.size() || !hasParameters(members[j]))) other = j;
        if (other == members.size()) return;
        const bool renumber = hasParameters(members[other]);
        if (renumber && m_named) return;
        // A copy of a member with bare ? would take the numbers of the ones after it: all are numbered.
        std::vector<Edit> edits;
        const std::string o = renumber ? numbered(members[other]) : textOf(members[other]);
        edits.push_back({begin(m.first), end(m.last - 1),
                         "CASE WHEN (" + (renumber ? numbered(m) : textOf(m)) + ") IS NULL THEN (" + o + ") ELSE (" +
                             o + ") END"});
        for (size_t i = 0; renumber && i < m_n; ++i)
            if ((i < m.first || i >= m.last) && m_s.text(i) == "?")
                edits.push_back({begin(i), end(i), "?" + std::to_string(m_number[i])});
        std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
        add(m.first, MutationKind::InMemberDropped, std::move(edits), showBegin, showEnd);
    }

    void orderTerm(Range term) {
        if (term.empty() || m_s.is(term.first, "NULLS")) return;
        size_t ascending = m_n, nulls = term.last;
        for (size_t j = term.first; j < term.last; j = skip(j)) {
            if (m_s.is(j, "DESC")) return;
            if (m_s.is(j, "ASC")) ascending = j;
            if (m_s.is(j, "NULLS")) nulls = std::min(nulls, j);
        }
        Edit edit = ascending < m_n ? Edit{begin(ascending), end(ascending), "DESC"}
                                    : Edit{end(nulls - 1), end(nulls - 1), " DESC"};
        add(term.first, MutationKind::OrderDescending, {edit}, begin(term.first), end(term.last - 1));
    }

    // Neighbouring parts of a list trade places. A bare ? in either is written
    // with its number: it would otherwise take the number of the place it
    // lands in, so that the values would not move (nor keep their count, past
    // a ?N). Equal parts, and a star's columns, give no point.
    void swapNeighbours(const std::vector<Range>& parts, MutationKind kind) {
        for (size_t k = 0; k + 1 < parts.size(); ++k) {
            const Range a = parts[k], b = parts[k + 1];
            if (a.empty() || b.empty() || m_s.is(a.last - 1, "*") || m_s.is(b.last - 1, "*")) continue;
            if (m_named && (hasParameters(a) || hasParameters(b))) continue;
            const std::string first = numbered(a), second = numbered(b);
            if (first == second) continue;
            add(a.first, kind, {{begin(a.first), end(a.last - 1), second}, {begin(b.first), end(b.last - 1), first}},
                begin(a.first), end(b.last - 1));
        }
    }

    void resultColumns(size_t from) {
        if (m_s.is(from, "DISTINCT") || m_s.is(from, "ALL")) ++from;
        swapNeighbours(splitAt({from, clauseEnd(from, kResultEnds, false)}, ","), MutationKind::SelectSwapped);
    }

    void valuesRows(size_t open) {
        for (; m_s.is(open, "("); open = skip(open) + 1) {
            const size_t close = skip(open) - 1;
            if (close < m_n && m_s.is(close, ")"))
                swapNeighbours(splitAt({open + 1, close}, ","), MutationKind::ValuesSwapped);
            if (!m_s.is(skip(open), ",")) break;
        }
    }

    void setList(size_t from) {
        const std::vector<Range> items = splitAt({from, clauseEnd(from, kSetEnds, false)}, ",");
        if (items.size() < 2) return;
        for (size_t k = 0; k < items.size(); ++k)
            if (!items[k].empty()) dropItem(items, k);
    }

    // An item without parameters goes with its comma. One with parameters
    // must keep them (every value is still bound), as an IN list's member
    // does: its column takes its own value, through a CASE that still reads
    // them. A list of columns set at once has no one column to take, so such
    // an item with parameters gives no point. A list may run to tens of
    // items: the item is shown with the one beside it whose comma goes too.
    void dropItem(const std::vector<Range>& items, size_t k) {
        const Range item = items[k], beside = items[k + 1 < items.size() ? k + 1 : k - 1];
        const size_t showBegin = begin(std::min(item.first, beside.first));
        const size_t showEnd = end(std::max(item.last, beside.last) - 1);
        if (!hasParameters(item)) return dropPart(items, k, MutationKind::SetItemDropped, showBegin, showEnd);
        const size_t assign = item.first + 1;
        if (assign + 1 >= item.last || !m_assignment[assign]) return;
        const std::string column(m_s.text(item.first));
        const Range value{assign + 1, item.last};
        add(item.first, MutationKind::SetItemDropped,
            {{begin(value.first), end(value.last - 1),
              "CASE WHEN (" + textOf(value) + ") IS NULL THEN " + column + " ELSE " + column + " END"}},
            showBegin, showEnd);
    }

    const SqlStatement& m_s;
    const std::vector<Token>& m_t;
    const size_t m_n;
    std::vector<size_t> m_unitEnd;
    std::vector<int> m_number;  // each parameter's number in SQLite (0: named)
    bool m_named = false;
    std::vector<bool> m_assignment;
    std::vector<Found> m_found;
};

}  // namespace

const char* kindName(MutationKind kind) { return facts(kind).name; }

std::vector<MutationPoint> mutationPoints(const SqlStatement& statement) { return PointFinder(statement).points(); }

std::string mutatedText(const SqlStatement& statement, const MutationPoint& point) {
    const std::string& sql = statement.sql();
    std::string text;
    size_t at = 0;
    for (const Edit& edit : point.edits) {
        text.append(sql, at, edit.begin - at);
        text += edit.text;
        at = edit.end;
    }
    text.append(sql, at, std::string::npos);
    return text;
}

}  // namespace zk::db::mutation
