// The media refresh fixture's copy reads as the handler reads it: its
// settings row by its copy id names the transitive copy, which copies from it.
#include <gtest/gtest.h>

#include "Db/Tbl/archCopyMediaRefreshProp.h"
#include "tests/chunkhandlers/RefreshFixture.h"

namespace refreshtest {
namespace {

TEST_F(RefreshTest, TheSourceCopyNamesItsTransitiveCopy) {
    ArchCopyMediaRefreshProp prop(nullptr);
    prop.setWhere("copyId = %d", kSourceCopy);
    ASSERT_EQ(getOneRow(prop, false, -1, 0), 0);
    EXPECT_EQ(prop.getDataPtr()->targetCopyId, kTransitiveCopy);
    EXPECT_EQ(prop.getDataPtr()->daysAfterWritten, 30);
    EXPECT_EQ(catalog.scalar("SELECT sourceCopyId * 100 + type FROM archGroupCopy WHERE id = 12"),
              kSourceCopy * 100 + kTransitiveCopyType);
}

}  // namespace
}  // namespace refreshtest
