/*
 * Copies a list element into a vector, then changes the source, to show that the copy keeps its
 * own text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/records/ArchGroupCopyListEl.h"

// A look-up pushes its working element into the result and then reuses it.
TEST(ListRecords, CopyListElementsOwnTheirCopyRowDescription) {
    std::vector<ArchGroupCopyListEl_t> list;
    ArchGroupCopyListEl_t working;
    working.copy.id = 101;
    std::strcpy(working.copy.name, "Secondary");
    working.copy.description = strdup("offsite");
    working.primaryInterface = "ma5-nic";
    list.push_back(working);

    // Had the copy taken only the pointer, list[0] would now refer to freed memory.
    std::free(working.copy.description);
    working.copy.description = strdup("reused");
    working.primaryInterface.clear();

    ASSERT_NE(list[0].copy.description, nullptr);
    // Compares addresses, not texts; both strings are alive here, so equal pointers would mean
    // sharing.
    EXPECT_NE(list[0].copy.description, working.copy.description);
    EXPECT_STREQ(list[0].copy.description, "offsite");
    EXPECT_STREQ(list[0].copy.name, "Secondary");
    EXPECT_EQ(list[0].primaryInterface, "ma5-nic");
}
