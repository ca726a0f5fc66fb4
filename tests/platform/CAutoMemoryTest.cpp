#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/CAutoMemory.h"

namespace {

TEST(CAutoMemory, HandsOutDataOnlyWhileSomeIsInUse) {
    CAutoMemory<char> memory(16);
    EXPECT_EQ(memory.AllocatedCount(), 16u);
    EXPECT_NE(memory.Ptr(), nullptr);
    EXPECT_EQ(memory.Ptr_const(), nullptr);  // allocated, but nothing in use

    std::memcpy(memory.Ptr(), "zkd", 4);
    memory.SetUsedLength(4);
    EXPECT_STREQ(memory.Ptr_const(), "zkd");

    memory.SetUsedLength(100);  // never beyond the allocation
    EXPECT_EQ(memory.UsedLength(), 16u);
}

TEST(CAutoMemory, ReleaseFreesOnceAndClearsBothCounts) {
    CAutoMemory<char> memory(8);
    memory.SetUsedLength(8);
    memory.Release();
    EXPECT_EQ(memory.Ptr(), nullptr);
    EXPECT_EQ(memory.Ptr_const(), nullptr);
    EXPECT_EQ(memory.AllocatedCount(), 0u);
    EXPECT_EQ(memory.UsedLength(), 0u);
    memory.Release();  // nothing left: a second free would be a double free
    EXPECT_EQ(memory.AllocatedCount(), 0u);
}  // and the destructor frees nothing more

TEST(CAutoMemory, LeavesABorrowedBufferToItsOwner) {
    char* owned = new char[4]{'a', 'b', 'c', '\0'};
    {
        CAutoMemory<char> borrowed(owned, 4, false);
        EXPECT_FALSE(borrowed.IsOwner());
        EXPECT_EQ(borrowed.Ptr_const(), owned);
    }
    {
        CAutoMemory<char> borrowed(owned, 4, false);
        borrowed.Release();  // drops the buffer without freeing it
        EXPECT_EQ(borrowed.Ptr_const(), nullptr);
    }
    EXPECT_STREQ(owned, "abc");  // still readable: neither object freed it
    CAutoMemory<char> adopted(owned, 4, true);  // now this one frees it
    EXPECT_TRUE(adopted.IsOwner());
}

}  // namespace
