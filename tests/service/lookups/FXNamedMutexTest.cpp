/*
 * Checks the named mutex through separate objects that share a name, since two such objects
 * exclude each other even on one thread. A fake clock counts the milliseconds slept, so long waits
 * can be compared exactly. The tests cover how long a try waits, when the owner is cleared, a
 * holder in another process and release by destruction.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/sync/ThreadId.h"
#include "service/lookups/FXNamedMutex.h"
#include "tests/platform/NamedMutexTestKit.h"

class FXNamedMutexTest : public ::testing::Test {
protected:
    zk::test::PrivateRunFolder folder;
    zk::test::FakeClock clock;
};

TEST_F(FXNamedMutexTest, WaitsOfTheTryLocks) {
    struct Case {
        const char* what;
        bool plain;
        CTimeInterval wait;
        uint64_t sleptMillis;
    };
    // An interval counts units of which 10000 make a millisecond. 9999 units round down to 0,
    // which means a single attempt without sleeping.
    const Case cases[] = {
        {"no argument waits 1 ms", true, CTimeInterval(), 1},
        {"under one millisecond is one attempt", false, CTimeInterval(9999), 0},
        {"10000 units are 1 ms", false, CTimeInterval(10000), 1},
        {"negative is one attempt", false, CTimeInterval(-50000), 0},
        {"60 seconds", false, CTimeInterval::FromSeconds(60), 60000},
    };
    FXNamedMutex holder("busy");
    ASSERT_TRUE(holder.TryLock());
    for (const Case& c : cases) {
        FXNamedMutex waiter("busy");
        uint64_t before = clock.sleptMillis();
        EXPECT_FALSE(c.plain ? waiter.TryLock() : waiter.TryLock(c.wait)) << c.what;
        EXPECT_EQ(clock.sleptMillis() - before, c.sleptMillis) << c.what;
        EXPECT_EQ(waiter.GetLockOwner(), 0u) << c.what;
    }
    holder.Unlock();
}

// TryLock and Lock on one object nest to two holds, so the first Unlock leaves the owner in place
// and the other object still locked out.
TEST_F(FXNamedMutexTest, OwnerStaysUntilTheLastUnlock) {
    FXNamedMutex mutex("nested");
    EXPECT_EQ(mutex.GetLockOwner(), 0u);
    ASSERT_TRUE(mutex.TryLock(CTimeInterval::FromSeconds(1)));
    mutex.Lock();
    EXPECT_EQ(mutex.GetLockOwner(), GetCurrentThreadId());
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockOwner(), GetCurrentThreadId());
    FXNamedMutex other("nested");
    EXPECT_FALSE(other.TryLock());
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockOwner(), 0u);
    EXPECT_TRUE(other.TryLock());
    other.Unlock();
}

TEST_F(FXNamedMutexTest, RecallCheckLockGivesUpAfter300SecondsWhileAnotherProcessHoldsIt) {
    zk::test::ForkedHolder holder("123456");
    FXNamedMutex mutex("123456");
    EXPECT_FALSE(mutex.TryLock(CTimeInterval::FromSeconds(300)));
    // The whole wait is used up before giving up: 300 seconds are 300000 ms on the fake clock.
    EXPECT_EQ(clock.sleptMillis(), 300000u);
    EXPECT_EQ(mutex.GetLockOwner(), 0u);
    holder.release();
    EXPECT_TRUE(mutex.TryLock(CTimeInterval::FromSeconds(300)));
    mutex.Unlock();
}

TEST_F(FXNamedMutexTest, DeletingThroughTheBaseReleasesTheLock) {
    std::unique_ptr<FXLockableResource> held = std::make_unique<FXNamedMutex>("ArchEncKeysInsert");
    held->Lock();
    FXNamedMutex other("ArchEncKeysInsert");
    EXPECT_FALSE(other.TryLock());
    // Destroys the mutex through a pointer to its base without an Unlock, so the release depends
    // on the derived destructor running.
    held.reset();
    EXPECT_TRUE(other.TryLock());
    other.Unlock();
}
