// Active media lent to the transitive copies for an attempt and given back
// at its end, with the media the transitive copy started meanwhile.
#include <gtest/gtest.h>

#include "tests/chunkhandlers/refreshbodies/RefreshCalls.h"

namespace refreshtest {
namespace {

TEST_F(RefreshTest, ActiveMediaGoToTheTransitiveCopyAndBack) {
    refreshCopy(13, 14);
    activeMedium(701, kSourceCopy);
    activeMedium(702, 13);
    activeMedium(703, kPrimary);
    exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (90, 2, 1, 'other policy')");
    EXPECT_EQ(moveMedia<ArchMediaRefreshingMoveActiveMedia>(kTransitiveCopy, 2), "0");  // another policy
    EXPECT_EQ(activeCopyOf(701), kSourceCopy);
    EXPECT_EQ(moveMedia<ArchMediaRefreshingMoveActiveMedia>(kTransitiveCopy), "0");
    EXPECT_EQ(activeCopyOf(701), kTransitiveCopy);
    EXPECT_EQ(activeCopyOf(702), 13);
    EXPECT_EQ(moveMedia<ArchMediaRefreshingMoveActiveMedia>(0), "0");
    EXPECT_EQ(activeCopyOf(702), 14);
    EXPECT_EQ(activeCopyOf(703), kPrimary);

    activeMedium(704, kTransitiveCopy);  // started during the attempt
    EXPECT_EQ(moveMedia<ArchMediaRefreshingMoveRefreshedMedia>(kTransitiveCopy, 2), "0");  // another policy
    EXPECT_EQ(activeCopyOf(701), kTransitiveCopy);
    EXPECT_EQ(moveMedia<ArchMediaRefreshingMoveRefreshedMedia>(kTransitiveCopy), "0");
    EXPECT_EQ(activeCopyOf(701), kSourceCopy);
    EXPECT_EQ(activeCopyOf(704), kSourceCopy);
    EXPECT_EQ(activeCopyOf(702), 14);
    EXPECT_EQ(moveMedia<ArchMediaRefreshingMoveRefreshedMedia>(0), "0");
    EXPECT_EQ(activeCopyOf(702), 13);
    EXPECT_EQ(activeCopyOf(703), kPrimary);
}

}  // namespace
}  // namespace refreshtest
