// The mutation pass's operators on sample statements: every point of each,
// in order, with the text it makes; and each of those texts prepares in SQLite
// with the parameters of the statement it stands in for.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/db/mutation/SqlMutants.h"

namespace {

using zk::db::mutation::kindName;
using zk::db::mutation::mutatedText;
using zk::db::mutation::mutationPoints;
using zk::db::mutation::SqlStatement;

struct Expected {
    std::string kind;
    std::string text;
};

struct Sample {
    std::string sql;
    std::vector<Expected> points;
};

const std::vector<Sample> kSamples = {
    {"SELECT a FROM t WHERE x = ? AND y > 1 ORDER BY a",
     {{"and-true", "SELECT a FROM t WHERE (x = ? OR 1) AND y > 1 ORDER BY a"},
      {"comparison", "SELECT a FROM t WHERE x <> ? AND y > 1 ORDER BY a"},
      {"and-true", "SELECT a FROM t WHERE x = ? AND (y > 1 OR 1) ORDER BY a"},
      {"comparison", "SELECT a FROM t WHERE x = ? AND y >= 1 ORDER BY a"},
      {"number", "SELECT a FROM t WHERE x = ? AND y > 2 ORDER BY a"},
      {"order-desc", "SELECT a FROM t WHERE x = ? AND y > 1 ORDER BY a DESC"}}},
    // An OR, an AND in parentheses, an IN list with a parameter, ASC and DESC.
    {"SELECT a FROM t WHERE x = 1 OR (y <= ? AND z IN (1, ?)) ORDER BY a ASC, b DESC",
     {{"or-false", "SELECT a FROM t WHERE (x = 1 AND 0) OR (y <= ? AND z IN (1, ?)) ORDER BY a ASC, b DESC"},
      {"comparison", "SELECT a FROM t WHERE x <> 1 OR (y <= ? AND z IN (1, ?)) ORDER BY a ASC, b DESC"},
      {"number", "SELECT a FROM t WHERE x = 2 OR (y <= ? AND z IN (1, ?)) ORDER BY a ASC, b DESC"},
      {"or-false", "SELECT a FROM t WHERE x = 1 OR ((y <= ? AND z IN (1, ?)) AND 0) ORDER BY a ASC, b DESC"},
      {"and-true", "SELECT a FROM t WHERE x = 1 OR ((y <= ? OR 1) AND z IN (1, ?)) ORDER BY a ASC, b DESC"},
      {"comparison", "SELECT a FROM t WHERE x = 1 OR (y < ? AND z IN (1, ?)) ORDER BY a ASC, b DESC"},
      {"and-true", "SELECT a FROM t WHERE x = 1 OR (y <= ? AND (z IN (1, ?) OR 1)) ORDER BY a ASC, b DESC"},
      {"in-member", "SELECT a FROM t WHERE x = 1 OR (y <= ? AND z IN (?)) ORDER BY a ASC, b DESC"},
      {"number", "SELECT a FROM t WHERE x = 1 OR (y <= ? AND z IN (2, ?)) ORDER BY a ASC, b DESC"},
      {"in-member",
       "SELECT a FROM t WHERE x = 1 OR (y <= ? AND z IN (1, CASE WHEN (?) IS NULL THEN (1) ELSE (1) END)) "
       "ORDER BY a ASC, b DESC"},
      {"order-desc", "SELECT a FROM t WHERE x = 1 OR (y <= ? AND z IN (1, ?)) ORDER BY a DESC, b DESC"}}},
    // The = of a SET list assigns; the one in its CASE compares.
    {"UPDATE t SET a = ?, b = CASE WHEN c = 0 THEN 1 ELSE 2 END WHERE id = ?",
     {{"comparison", "UPDATE t SET a = ?, b = CASE WHEN c <> 0 THEN 1 ELSE 2 END WHERE id = ?"},
      {"number", "UPDATE t SET a = ?, b = CASE WHEN c = 1 THEN 1 ELSE 2 END WHERE id = ?"},
      {"number", "UPDATE t SET a = ?, b = CASE WHEN c = 0 THEN 2 ELSE 2 END WHERE id = ?"},
      {"number", "UPDATE t SET a = ?, b = CASE WHEN c = 0 THEN 1 ELSE 3 END WHERE id = ?"},
      {"comparison", "UPDATE t SET a = ?, b = CASE WHEN c = 0 THEN 1 ELSE 2 END WHERE id <> ?"},
      {"set-dropped", "UPDATE t SET a = CASE WHEN (?) IS NULL THEN a ELSE a END, b = CASE WHEN c = 0 THEN 1 ELSE 2 END "
                      "WHERE id = ?"},
      {"set-dropped", "UPDATE t SET a = ? WHERE id = ?"}}},
    // The AND of a BETWEEN joins nothing; the 1 that EXISTS never reads is no point.
    {"SELECT 1 FROM u WHERE EXISTS (SELECT 1 FROM t WHERE t.id = u.id AND u.flag BETWEEN 1 AND 3)",
     {{"number", "SELECT 2 FROM u WHERE EXISTS (SELECT 1 FROM t WHERE t.id = u.id AND u.flag BETWEEN 1 AND 3)"},
      {"and-true",
       "SELECT 1 FROM u WHERE EXISTS (SELECT 1 FROM t WHERE (t.id = u.id OR 1) AND u.flag BETWEEN 1 AND 3)"},
      {"comparison",
       "SELECT 1 FROM u WHERE EXISTS (SELECT 1 FROM t WHERE t.id <> u.id AND u.flag BETWEEN 1 AND 3)"},
      {"and-true",
       "SELECT 1 FROM u WHERE EXISTS (SELECT 1 FROM t WHERE t.id = u.id AND (u.flag BETWEEN 1 AND 3 OR 1))"},
      {"number", "SELECT 1 FROM u WHERE EXISTS (SELECT 1 FROM t WHERE t.id = u.id AND u.flag BETWEEN 2 AND 3)"},
      {"number", "SELECT 1 FROM u WHERE EXISTS (SELECT 1 FROM t WHERE t.id = u.id AND u.flag BETWEEN 1 AND 4)"}}},
    // A join's condition; a list of parameters only: each ? gets its number, so none moves.
    {"SELECT a FROM t JOIN u ON u.id = t.id AND u.kind IN (?, ?) WHERE t.x < 5",
     {{"and-true", "SELECT a FROM t JOIN u ON (u.id = t.id OR 1) AND u.kind IN (?, ?) WHERE t.x < 5"},
      {"comparison", "SELECT a FROM t JOIN u ON u.id <> t.id AND u.kind IN (?, ?) WHERE t.x < 5"},
      {"and-true", "SELECT a FROM t JOIN u ON u.id = t.id AND (u.kind IN (?, ?) OR 1) WHERE t.x < 5"},
      {"in-member",
       "SELECT a FROM t JOIN u ON u.id = t.id AND u.kind IN (CASE WHEN (?1) IS NULL THEN (?2) ELSE (?2) END, ?2) "
       "WHERE t.x < 5"},
      {"in-member",
       "SELECT a FROM t JOIN u ON u.id = t.id AND u.kind IN (?1, CASE WHEN (?2) IS NULL THEN (?1) ELSE (?1) END) "
       "WHERE t.x < 5"},
      {"comparison", "SELECT a FROM t JOIN u ON u.id = t.id AND u.kind IN (?, ?) WHERE t.x <= 5"},
      {"number", "SELECT a FROM t JOIN u ON u.id = t.id AND u.kind IN (?, ?) WHERE t.x < 6"}}},
    // ON CONFLICT is no join: its SET assigns, its WHERE is a condition.
    {"INSERT INTO t (a) VALUES (?) ON CONFLICT (a) DO UPDATE SET n = n + 1 WHERE n < 10",
     {{"number", "INSERT INTO t (a) VALUES (?) ON CONFLICT (a) DO UPDATE SET n = n + 2 WHERE n < 10"},
      {"comparison", "INSERT INTO t (a) VALUES (?) ON CONFLICT (a) DO UPDATE SET n = n + 1 WHERE n <= 10"},
      {"number", "INSERT INTO t (a) VALUES (?) ON CONFLICT (a) DO UPDATE SET n = n + 1 WHERE n < 11"}}},
    {"SELECT a, count(*) FROM t GROUP BY a HAVING count(*) > 1 AND max(b) >= ? LIMIT 10",
     {{"and-true", "SELECT a, count(*) FROM t GROUP BY a HAVING (count(*) > 1 OR 1) AND max(b) >= ? LIMIT 10"},
      {"comparison", "SELECT a, count(*) FROM t GROUP BY a HAVING count(*) >= 1 AND max(b) >= ? LIMIT 10"},
      {"number", "SELECT a, count(*) FROM t GROUP BY a HAVING count(*) > 2 AND max(b) >= ? LIMIT 10"},
      {"and-true", "SELECT a, count(*) FROM t GROUP BY a HAVING count(*) > 1 AND (max(b) >= ? OR 1) LIMIT 10"},
      {"comparison", "SELECT a, count(*) FROM t GROUP BY a HAVING count(*) > 1 AND max(b) > ? LIMIT 10"},
      {"number", "SELECT a, count(*) FROM t GROUP BY a HAVING count(*) > 1 AND max(b) >= ? LIMIT 11"},
      {"select-swap", "SELECT count(*), a FROM t GROUP BY a HAVING count(*) > 1 AND max(b) >= ? LIMIT 10"}}},
    // The swaps and dropped items come after the points of the kinds before
    // them, each in the order of the text. A moved bare ? keeps its number,
    // and so its value; the ones after it keep theirs.
    {"SELECT DISTINCT a, ?, b FROM t WHERE c = ? ORDER BY a",
     {{"comparison", "SELECT DISTINCT a, ?, b FROM t WHERE c <> ? ORDER BY a"},
      {"order-desc", "SELECT DISTINCT a, ?, b FROM t WHERE c = ? ORDER BY a DESC"},
      {"select-swap", "SELECT DISTINCT ?1, a, b FROM t WHERE c = ? ORDER BY a"},
      {"select-swap", "SELECT DISTINCT a, b, ?1 FROM t WHERE c = ? ORDER BY a"}}},
    // A star's columns stay; a sub-SELECT's and each arm's of a compound have their own swaps.
    {"SELECT u.*, a, (SELECT count(*) FROM u WHERE u.id = t.id) FROM t, u UNION ALL SELECT *, kind, flag FROM u",
     {{"comparison",
       "SELECT u.*, a, (SELECT count(*) FROM u WHERE u.id <> t.id) FROM t, u UNION ALL SELECT *, kind, flag FROM u"},
      {"select-swap",
       "SELECT u.*, (SELECT count(*) FROM u WHERE u.id = t.id), a FROM t, u UNION ALL SELECT *, kind, flag FROM u"},
      {"select-swap",
       "SELECT u.*, a, (SELECT count(*) FROM u WHERE u.id = t.id) FROM t, u UNION ALL SELECT *, flag, kind FROM u"}}},
    // An item without parameters goes with its comma; one with them sets its
    // column to itself; a list of columns with them gives no point.
    {"UPDATE t SET x = ?, b = 7, (c, y) = (SELECT kind, flag FROM u WHERE id = ?), z = 0 WHERE id = ?",
     {{"number", "UPDATE t SET x = ?, b = 8, (c, y) = (SELECT kind, flag FROM u WHERE id = ?), z = 0 WHERE id = ?"},
      {"comparison",
       "UPDATE t SET x = ?, b = 7, (c, y) = (SELECT kind, flag FROM u WHERE id <> ?), z = 0 WHERE id = ?"},
      {"number", "UPDATE t SET x = ?, b = 7, (c, y) = (SELECT kind, flag FROM u WHERE id = ?), z = 1 WHERE id = ?"},
      {"comparison",
       "UPDATE t SET x = ?, b = 7, (c, y) = (SELECT kind, flag FROM u WHERE id = ?), z = 0 WHERE id <> ?"},
      {"set-dropped",
       "UPDATE t SET x = CASE WHEN (?) IS NULL THEN x ELSE x END, b = 7, (c, y) = (SELECT kind, flag FROM u WHERE "
       "id = ?), z = 0 WHERE id = ?"},
      {"set-dropped", "UPDATE t SET x = ?, (c, y) = (SELECT kind, flag FROM u WHERE id = ?), z = 0 WHERE id = ?"},
      {"select-swap",
       "UPDATE t SET x = ?, b = 7, (c, y) = (SELECT flag, kind FROM u WHERE id = ?), z = 0 WHERE id = ?"},
      {"set-dropped", "UPDATE t SET x = ?, b = 7, (c, y) = (SELECT kind, flag FROM u WHERE id = ?) WHERE id = ?"}}},
    // Each row's values; RETURNING has no swaps.
    {"INSERT INTO t (a, b, c) VALUES (?, 'x', ?), (1, ?3, ?) RETURNING id, a",
     {{"number", "INSERT INTO t (a, b, c) VALUES (?, 'x', ?), (2, ?3, ?) RETURNING id, a"},
      {"values-swap", "INSERT INTO t (a, b, c) VALUES ('x', ?1, ?), (1, ?3, ?) RETURNING id, a"},
      {"values-swap", "INSERT INTO t (a, b, c) VALUES (?, ?2, 'x'), (1, ?3, ?) RETURNING id, a"},
      {"values-swap", "INSERT INTO t (a, b, c) VALUES (?, 'x', ?), (?3, 1, ?) RETURNING id, a"},
      {"values-swap", "INSERT INTO t (a, b, c) VALUES (?, 'x', ?), (1, ?4, ?3) RETURNING id, a"}}},
    // The SELECT of an INSERT has the select list's swaps only.
    {"INSERT INTO t (a, b) SELECT kind, flag FROM u WHERE id > ?",
     {{"comparison", "INSERT INTO t (a, b) SELECT kind, flag FROM u WHERE id >= ?"},
      {"select-swap", "INSERT INTO t (a, b) SELECT flag, kind FROM u WHERE id > ?"}}},
    // No swap beside a star, of one value or of equal ones; no drop of the only item of a SET.
    {"SELECT *, count(*) FROM t", {}},
    {"INSERT INTO t (a) VALUES (?), (?)", {}},
    {"INSERT INTO t (a, b) VALUES ('x', 'x')", {}},
    {"INSERT INTO t DEFAULT VALUES", {}},
    {"UPDATE t SET (a, b) = (?, ?)", {}},
    // Definitions and transaction control have no points.
    {"CREATE TEMP TABLE IF NOT EXISTS w (a INTEGER DEFAULT 0 CHECK (a = 0 AND a < 5))", {}},
    {"BEGIN IMMEDIATE", {}},
};

constexpr const char* kSchema =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, a, b, c, x, y, z, n); CREATE UNIQUE INDEX t_a ON t (a);"
    "CREATE TABLE u (id, kind, flag)";

TEST(SqlMutants, EachPointMakesItsTextInOrder) {
    for (const Sample& sample : kSamples) {
        const SqlStatement statement(sample.sql);
        const auto points = mutationPoints(statement);
        ASSERT_EQ(points.size(), sample.points.size()) << sample.sql;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(kindName(points[i].kind), sample.points[i].kind) << sample.sql << ", point " << i + 1;
            EXPECT_EQ(mutatedText(statement, points[i]), sample.points[i].text) << sample.sql << ", point " << i + 1;
        }
    }
}

int parameterCount(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    const int count = rc == SQLITE_OK ? sqlite3_bind_parameter_count(stmt) : -1;
    sqlite3_finalize(stmt);
    return count;
}

TEST(SqlMutants, EveryMutantPreparesWithTheSameParameters) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr), SQLITE_OK);
    for (const Sample& sample : kSamples) {
        const SqlStatement statement(sample.sql);
        const int parameters = parameterCount(db, sample.sql);
        for (const auto& point : mutationPoints(statement))
            EXPECT_EQ(parameterCount(db, mutatedText(statement, point)), parameters)
                << mutatedText(statement, point) << ": " << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
}

// The report shows what a swap or a dropped SET item touches, not a whole list of tens of items.
TEST(SqlMutants, ASwapOrADroppedItemIsShownWithItsNeighbour) {
    struct Shown {
        std::string before;
        std::string after;
    };
    const std::vector<std::pair<std::string, std::vector<Shown>>> cases = {
        {"UPDATE t SET a = 1, b = ?, c = 3",
         {{"a = 1, b = ?", "b = ?"},
          {"b = ?, c = 3", "b = CASE WHEN (?) IS NULL THEN b ELSE b END, c = 3"},
          {"b = ?, c = 3", "b = ?"}}},
        {"INSERT INTO t (a, b) SELECT ?, x FROM t", {{"?, x", "x, ?1"}}},
        {"INSERT INTO t (a, b) VALUES (?, 5)", {{"?, 5", "5, ?1"}}},
    };
    for (const auto& [sql, expected] : cases) {
        const SqlStatement statement(sql);
        const auto points = mutationPoints(statement);
        ASSERT_GE(points.size(), expected.size()) << sql;
        // The swaps and drops are the last points.
        const size_t first = points.size() - expected.size();
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(points[first + i].before, expected[i].before) << sql << ", point " << first + i + 1;
            EXPECT_EQ(points[first + i].after, expected[i].after) << sql << ", point " << first + i + 1;
        }
    }
}

// A statement is known by its text without literals, blanks or comments.
TEST(SqlStatement, LiteralsAndLayoutLeaveTheIdAlone) {
    const SqlStatement statement("SELECT a.b, c FROM t WHERE x = 'it''s' AND y > 10 -- the newest\n ORDER BY f(a)");
    EXPECT_EQ(statement.normalised(), "SELECT a.b, c FROM t WHERE x = '#' AND y > # ORDER BY f (a)");
    EXPECT_EQ(statement.id().size(), 10u);
    EXPECT_EQ(SqlStatement("SELECT a.b,c FROM t\n  WHERE x = 'z' AND y > 3 ORDER BY f( a )").id(), statement.id());
    EXPECT_NE(SqlStatement("SELECT a.b, c FROM t WHERE x = 'z' AND y >= 3 ORDER BY f(a)").id(), statement.id());
    EXPECT_NE(SqlStatement("SELECT a.b, c FROM t WHERE x = ? AND y > 3 ORDER BY f(a)").id(), statement.id());
}

}  // namespace
