// The row lists that procedures receive are read as numbers, never run.
#include <gtest/gtest.h>

#include <vector>

#include "catalog/bodies/rows/RowListRows.h"

namespace {

using archmgr::catalog::parseRowList;
using Rows = std::vector<std::vector<long long>>;

constexpr const char* kSeparator = " UNION ALL\n";

TEST(RowListRows, RowsOfNumbersAreReadAndAnythingElseRefused) {
    EXPECT_EQ(parseRowList("", kSeparator, 3), Rows{});
    EXPECT_EQ(parseRowList("SELECT 1,-2,18446744073709551 UNION ALL\nSELECT 4,5,6", kSeparator, 3),
              (Rows{{1, -2, 18446744073709551}, {4, 5, 6}}));
    const char* refused[] = {
        "SELECT 1,2",                                  // a column short
        "SELECT 1,2,3,4",                              // a column over
        "SELECT 1,2,3 UNION ALL\n",                    // a separator after the last row
        "SELECT 1,2,3 UNION ALL SELECT 4,5,6",         // another separator
        "SELECT 1,2,x",                                // not a number
        "SELECT 1,2,3; DELETE FROM archChunk",         // a statement after the row
        "SELECT 1, 2,3",                               // a blank
        "SELECT 1,2,18446744073709551615",             // past the signed 64-bit range
        "select 1,2,3",
        " SELECT 1,2,3",                               // a blank before the row
        "WITH x AS (SELECT 1) SELECT 1,2,3",           // a statement before the row
        "SELECT 1,2,3,",                               // a comma after the last number
        "SELECT 1,,3",                                 // an empty value
        "SELECT 1,2,3 UNION ALL\nSELECT 4,5",          // a short row after a sound one
    };
    for (const char* text : refused) EXPECT_FALSE(parseRowList(text, kSeparator, 3)) << text;
}

}  // namespace
