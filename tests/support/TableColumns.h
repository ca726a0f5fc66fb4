#pragma once
// One expectation for tests of tables that the descriptions do not cover: a
// fresh catalogue has the table with the columns its users name.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestCatalog.h"

namespace zk::test {

// The catalogue has the table, and every column of the ", "-joined list is one
// of its columns. Names compare without regard to case, as SQLite matches them.
inline void expectTableColumns(const TestCatalog& catalog, const std::string& table, const std::string& columns) {
    std::string quoted;
    int count = 0;
    for (size_t start = 0; start < columns.size(); ++count) {
        size_t end = columns.find(", ", start);
        if (end == std::string::npos) end = columns.size();
        quoted += (quoted.empty() ? "'" : ", '") + columns.substr(start, end - start) + "'";
        start = end + 2;
    }
    const std::string info = "FROM pragma_table_info('" + table + "')";
    EXPECT_EQ(catalog.scalar("SELECT count(*) " + info + " WHERE name COLLATE NOCASE IN (" + quoted + ")"), count)
        << table << ": " << columns;
}

}  // namespace zk::test
