// The SQL functions that catalogue statements call, on a connection of the layer.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/db/DBConnection.h"
#include "tests/support/TestCatalog.h"

namespace {

using namespace zk::db;

TEST(SqlFunctions, GetUnixTimeTurnsUtcTextsIntoSecondsAndKeepsNumbers) {
    // Declared before the lease, so it is destroyed after it: the connection is given back while
    // the catalogue object still exists.
    zk::test::TestCatalog catalog;
    int code = DB_OK;
    std::string error;
    ConnectionLease lease = acquireConnection(code, error);
    ASSERT_TRUE(lease) << error;
    const struct {
        const char* argument;
        const char* expected;  // as text; "null" for null
    } cases[] = {
        {"'2026-12-13 10:00:00'", "1797156000"},
        {"'2026-12-13 10:00:00.750'", "1797156000"},
        {"'1970-01-01 00:00:00'", "0"},
        {"1797156000", "1797156000"},
        {"'not a time'", "null"},
        {"NULL", "null"},
    };
    for (const auto& c : cases) {
        sqlite3_stmt* stmt = nullptr;
        // The coalesce turns an SQL null into the text 'null', so one text comparison below serves
        // every case, the null results included. The fraction .750 must be dropped, not rounded
        // up: the second case gives the same 1797156000 as the first.
        const std::string sql = std::string("SELECT coalesce(CAST(GetUnixTime(") + c.argument + ") AS TEXT), 'null')";
        ASSERT_EQ(sqlite3_prepare_v2(lease.get()->handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sql;
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), c.expected) << c.argument;
        sqlite3_finalize(stmt);
    }
}

}  // namespace
