/*
 * Checks how a printf-style statement is turned into SQL with ? placeholders plus a list of typed
 * values, and how that pair is written out again as readable SQL. The formatting tests compare the
 * resulting text, values and error codes directly, without running the SQL. They go from accepted
 * formats to refused ones, then to a format used again with other arguments, and end with the
 * rendering used for logs.
 */
#include <gtest/gtest.h>

#include "platform/db/DBFormat.h"
#include "platform/db/DBResult.h"

using namespace zk::db;

namespace {
// The text member is formatted while the table is built, so a row holds a finished result beside
// the SQL and values it must equal.
struct Case {
    const char* name;
    StatementText text;
    const char* sql;
    DBRowValues params;
};
}  // namespace

TEST(StatementFormat, NumbersAndQuotedTextsBecomeBoundValues) {
    const char* evil = "x'); DROP TABLE archAgingRule; --";
    // A quoted literal becomes one value however many conversions it holds: 'v%d.%02d' with 1 and
    // 2 gives the text v1.02. Unsigned 64-bit numbers keep their bits in a signed value, so
    // 18446744073709551615 arrives as -1, while 4000000000 from %u still fits. 2.25 printed with
    // one decimal is an exact tie and rounds to the even digit, 2.2.
    const Case cases[] = {
        {"int", formatStatementV("copyId = %d", 7), "copyId = ?", {7LL}},
        {"two keys", formatStatementV("archFileId = %d AND quadrelId = %d", 1, 2),
         "archFileId = ? AND quadrelId = ?", {1LL, 2LL}},
        {"64-bit", formatStatementV("id = %lld AND q = %llu", 1LL << 40, 18446744073709551615ULL), "id = ? AND q = ?",
         {1LL << 40, -1LL}},
        {"long", formatStatementV("a = %ld AND b = %lu AND c = %I64d", -5L, 6UL, 7LL), "a = ? AND b = ? AND c = ?",
         {-5LL, 6LL, 7LL}},
        {"quoted text", formatStatementV("name = '%s'", evil), "name = ?", {std::string(evil)}},
        {"national text", formatStatementV(" N'%8',%d,%d", "a'b", 1, 2), " ?,?,?", {std::string("a'b"), 1LL, 2LL}},
        {"pattern", formatStatementV("name LIKE '%s%%'", "ab"), "name LIKE ?", {std::string("ab%")}},
        {"numbers in a text", formatStatementV("tag = 'v%d.%02d'", 1, 2), "tag = ?", {std::string("v1.02")}},
        {"plain literal", formatStatementV("name = N'it''s' AND x = %d", 1), "name = 'it''s' AND x = ?", {1LL}},
        {"fragment", formatStatementV("id IN (%s) AND f = %d", "1, 2, 3", 4), "id IN (1, 2, 3) AND f = ?", {4LL}},
        {"percent", formatStatementV("(flags %% %d) = 0", 2), "(flags % ?) = 0", {2LL}},
        {"float", formatStatementV("ratio > %5.2f", 0.5), "ratio > ?", {0.5}},
        {"starred precision", formatStatementV("ratio > %.*f AND n = %d", 3, 0.25, 7), "ratio > ? AND n = ?",
         {0.25, 7LL}},
        {"unsigned", formatStatementV("size = %u", 4000000000U), "size = ?", {4000000000LL}},
        {"character", formatStatementV("id IN (%c)", '7'), "id IN (7)", {}},
        {"numbers printed in a text", formatStatementV("tag = 'r%.1f-%.2Lf'", 2.25, 0.75L), "tag = ?",
         {std::string("r2.2-0.75")}},
        {"null text", formatStatementV("name = '%s'", static_cast<const char*>(nullptr)), "name = ?", {DBValue()}},
        {"null in a longer text", formatStatementV("name = 'a%s'", static_cast<const char*>(nullptr)), "name = ?",
         {std::string("a(null)")}},
        {"name ending in N", formatStatementV("colN'%s'", "x"), "colN?", {std::string("x")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text.error, 0) << c.name << ": " << c.text.errorText;
        EXPECT_EQ(c.text.sql, c.sql) << c.name;
        EXPECT_EQ(c.text.params, c.params) << c.name;
    }
}

// A %s outside quotes goes into the SQL itself and not into the values, so its content has to be
// checked. Signed and decimal numbers with commas and blanks pass; names, quotes, brackets and
// comment marks do not.
TEST(StatementFormat, BareFragmentsMustBeListsOfNumbers) {
    for (const char* fragment : {"1); DROP TABLE t", "1 -- x", "1,2--", "'a'", "1 /* x */", "0) OR (1=1", "id", "1,x"}) {
        StatementText text = formatStatementV("id IN (%s)", fragment);
        EXPECT_EQ(text.error, DB_UNSAFE_TEXT) << fragment;
        EXPECT_EQ(text.errorText.find(fragment), std::string::npos) << "the refused text is not repeated";
    }
    // The empty fragment leaves id IN (), which SQLite accepts as a list that matches nothing.
    for (const char* fragment : {"", "7", "-1, +2,3", "1.5, 2"})
        EXPECT_EQ(formatStatementV("id IN (%s)", fragment).sql, std::string("id IN (") + fragment + ")");
    EXPECT_EQ(formatStatementV("name = '%s", "x").error, DB_BAD_CALL);  // unterminated
    // In printf %n writes through its argument, so it is refused both bare and inside a quoted
    // literal.
    EXPECT_EQ(formatStatementV("x = %n", nullptr).error, DB_BAD_CALL);
    EXPECT_EQ(formatStatementV("name = 'a%n'", nullptr).error, DB_BAD_CALL);
}

TEST(StatementFormat, ATextFormattedAgainTakesItsNewArguments) {
    for (int round = 0; round < 3; ++round) {
        // The star takes 4 as a width, which is not bound. In round 2 the values are therefore 2
        // and x-2, and the list goes into the SQL.
        StatementText text = formatStatementV("a = %*d AND b = '%s-%d' AND c IN (%s)", 4, round, "x", round, "1, 2");
        EXPECT_EQ(text.sql, "a = ? AND b = ? AND c IN (1, 2)");
        EXPECT_EQ(text.params, (DBRowValues{static_cast<long long>(round), "x-" + std::to_string(round)}));
    }
    // The format has just succeeded three times, yet its new fragment is still checked.
    EXPECT_EQ(formatStatementV("a = %*d AND b = '%s-%d' AND c IN (%s)", 4, 1, "x", 1, "1; --").error, DB_UNSAFE_TEXT);
    char buffer[32];  // one buffer holding another text each time
    std::snprintf(buffer, sizeof buffer, "id = %%d");
    EXPECT_EQ(formatStatementV(buffer, 1).params, (DBRowValues{1LL}));
    // The address is the one that held the %d format a moment ago, so the result has to follow the
    // characters and not the pointer.
    std::snprintf(buffer, sizeof buffer, "id IN (%%s)");
    EXPECT_EQ(formatStatementV(buffer, "3").sql, "id IN (3)");
}

TEST(StatementFormat, RenderingWritesLiteralsForLogs) {
    StatementText text = formatStatementV(" N'%8',%d", "O'Brien", 5);
    EXPECT_EQ(renderStatement(text), " 'O''Brien',5");
    // 0.1 is written with 17 significant digits, enough to read back the same double. The question
    // mark in 'a?' belongs to a literal and takes no value, so the two values go to the two real
    // placeholders.
    text = formatStatementV("r = %f AND n = '%s' AND t = 'a?'", 0.1, static_cast<const char*>(nullptr));
    EXPECT_EQ(renderStatement(text), "r = 0.10000000000000001 AND n = NULL AND t = 'a?'");
}
