#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "frame/records/ArchGroupCopyListEl.h"
#include "frame/records/ArchGroupListEl.h"
#include "frame/records/GetLastAfileByAppRetHX.h"
#include "frame/records/PipelineListEls.h"

TEST(ListRecords, NewRecordsAreEmpty) {
    ArchGroupListEl_t group;
    EXPECT_EQ(group.archGroupId, 0);
    EXPECT_EQ(group.drivePoolType, 0);
    EXPECT_EQ(group.fullSPCountIsLogSPFor, 0);
    EXPECT_TRUE(group.archGroupName.empty());
    EXPECT_TRUE(group.incrSPFor.empty());

    ArchPipelineListAll_t pair;
    EXPECT_EQ(pair.id, 0);
    EXPECT_EQ(pair.destGroupId, 0);
    EXPECT_EQ(pair.isActive, 0);
    EXPECT_TRUE(pair.srcInterface.empty());

    ArchGroupCopyListEl_t copy;
    EXPECT_EQ(copy.copy.id, 0);
    EXPECT_STREQ(copy.copy.name, "");
    EXPECT_EQ(copy.copy.description, nullptr);
    EXPECT_EQ(copy.MAId, 0);
    EXPECT_FALSE(copy.isHWCompression);
    EXPECT_EQ(copy.linkedCopyId, 0);
    EXPECT_TRUE(copy.infoText.empty());

    GetLastAfileByAppRetHX_t last;
    EXPECT_EQ(last.archFileId, 0);
    EXPECT_EQ(last.isValid, 0);
    EXPECT_TRUE(last.objName1.empty());
}

// A look-up pushes its working element into the result and then reuses it.
TEST(ListRecords, CopiesKeepTheirTextsWhenTheWorkingElementIsReused) {
    std::vector<ArchGroupListEl_t> list;
    ArchGroupListEl_t working;
    working.archGroupId = -5;  // sign-extended catalogue values stay negative
    working.archGroupName = "SP_One";
    working.incrSPFor = {11, 12, 13};
    list.push_back(working);
    working.archGroupName = "SP_Two";
    working.incrSPFor.clear();
    list.push_back(working);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].archGroupId, -5);
    EXPECT_EQ(list[0].archGroupName, "SP_One");
    EXPECT_EQ(list[0].incrSPFor, (std::vector<uint64_t>{11, 12, 13}));
    EXPECT_EQ(list[1].archGroupName, "SP_Two");
    EXPECT_TRUE(list[1].incrSPFor.empty());

    std::vector<PipeListEl_t> pipes;
    PipeListEl_t pipe{7, "client-nic", "ma-nic"};
    pipes.push_back(pipe);
    pipe.srcInterface = "other";
    EXPECT_EQ(pipes[0].srcInterface, "client-nic");
}

TEST(ListRecords, MovingEmptiesTheSourceTextsAndList) {
    ArchGroupListEl_t group;
    group.archGroupId = 4;
    group.description = "weekly";
    group.incrSPFor = {9};
    ArchGroupListEl_t moved(std::move(group));
    EXPECT_EQ(moved.archGroupId, 4);
    EXPECT_EQ(moved.description, "weekly");
    EXPECT_TRUE(group.description.empty());
    EXPECT_TRUE(group.incrSPFor.empty());

    ArchPipelineListEl_t pair{3, "a", "b", 1};
    ArchPipelineListEl_t movedPair(std::move(pair));
    EXPECT_EQ(movedPair.destInterface, "b");
    EXPECT_TRUE(pair.srcInterface.empty());
    EXPECT_TRUE(pair.destInterface.empty());
}

TEST(ListRecords, CopyListElementsOwnTheirCopyRowDescription) {
    std::vector<ArchGroupCopyListEl_t> list;
    ArchGroupCopyListEl_t working;
    working.copy.id = 101;
    std::strcpy(working.copy.name, "Secondary");
    working.copy.description = strdup("offsite");
    working.primaryInterface = "ma5-nic";
    list.push_back(working);

    std::free(working.copy.description);
    working.copy.description = strdup("reused");
    working.primaryInterface.clear();

    ASSERT_NE(list[0].copy.description, nullptr);
    EXPECT_NE(list[0].copy.description, working.copy.description);
    EXPECT_STREQ(list[0].copy.description, "offsite");
    EXPECT_STREQ(list[0].copy.name, "Secondary");
    EXPECT_EQ(list[0].primaryInterface, "ma5-nic");
}
