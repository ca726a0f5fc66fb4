#include <gtest/gtest.h>

#include <thread>

#include "platform/sync/FXCriticalSection.h"
#include "platform/sync/ThreadId.h"
#include "platform/sync/ZkCriticalSection.h"

TEST(FXCriticalSection, RecursiveLockRecordsOwnerUntilFirstUnlock) {
    FXCriticalSection section;
    section.Lock();
    section.Lock();
    EXPECT_EQ(section.GetLockOwner(), GetCurrentThreadId());
    section.Unlock();
    EXPECT_EQ(section.GetLockOwner(), 0u);
    EXPECT_TRUE(section.HeldByCurrentThread());
    section.Unlock();
    EXPECT_FALSE(section.HeldByCurrentThread());

    bool taken = false;
    std::thread other([&] {
        taken = section.TryLock();
        if (taken) section.Unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
}

TEST(ZkCriticalSectionLock, NullSectionDoesNothing) {
    ZkCriticalSectionLock lock(nullptr);
    SUCCEED();
}
