/*
 * Tests the locks and semaphores by what a second thread can observe. Helpers run a function on
 * another thread, probe whether a section can be taken, count under contention from four threads,
 * or hold a thread that is expected to block. The locks are recursive per thread, ignore a release
 * by a thread that does not hold them, and throw when they cannot be taken.
 * RecursiveMutex::failNextLock forces that last case.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sync/FXCriticalSection.h"
#include "platform/sync/RecursiveMutex.h"
#include "platform/sync/ThreadId.h"
#include "platform/sync/ZkCriticalSection.h"
#include "platform/sync/ZkSemaphore.h"

namespace {

// Runs fn on another thread and answers what it returned.
template <class Fn>
auto onOtherThread(Fn fn) {
    // Needs a default-constructible result type. The join makes the other thread's write visible
    // before the result is read.
    decltype(fn()) result{};
    std::thread other([&] { result = fn(); });
    other.join();
    return result;
}

// Whether another thread can take the section right now (it lets it go again).
bool otherThreadCanTake(FXCriticalSection& section) {
    return onOtherThread([&] {
        bool taken = section.TryLock();
        if (taken) section.Unlock();
        return taken;
    });
}

// Four threads each add 1000 to a plain counter, each addition inside
// guarded(add); a sound lock ends with 4000.
template <class Guarded>
int countOnFourThreads(Guarded guarded) {
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // The counter is deliberately not atomic: two unguarded increments can overlap and
            // lose one, leaving less than 4000.
            for (int i = 0; i < 1000; ++i) guarded([&] { ++counter; });
        });
    for (auto& t : threads) t.join();
    return counter;
}

// Starts fn on a thread and reports whether it finished within a short wait;
// the caller joins the thread after letting it through.
struct Blocked {
    // Declared before the thread, because members are initialised in that order and the thread may
    // set the flag as soon as it starts.
    std::atomic<bool> done{false};
    std::thread thread;
    template <class Fn>
    explicit Blocked(Fn fn) : thread([this, fn] { fn(); done = true; }) {}
    // A thread that is slow to start also counts as waiting, so a busy machine cannot make a sound
    // lock fail here.
    bool stillWaiting() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !done;
    }
    // Joins without a time limit. The test must release what fn waits for before this object
    // leaves scope, or it hangs.
    ~Blocked() { thread.join(); }
};

}  // namespace

TEST(FXCriticalSection, RecursiveLockRecordsOwnerUntilFirstUnlock) {
    FXCriticalSection section;
    section.Lock();
    section.Lock();
    EXPECT_EQ(section.GetLockOwner(), GetCurrentThreadId());
    section.Unlock();
    // The recorded owner is cleared by the first Unlock although one level remains, so a zero
    // owner does not mean the section is free. HeldByCurrentThread and a probe from another thread
    // give the true state.
    EXPECT_EQ(section.GetLockOwner(), 0u);
    EXPECT_TRUE(section.HeldByCurrentThread());
    EXPECT_FALSE(otherThreadCanTake(section)) << "still held once";
    section.Unlock();
    EXPECT_FALSE(section.HeldByCurrentThread());
    EXPECT_TRUE(otherThreadCanTake(section));
}

TEST(FXCriticalSection, UnlockByAnotherThreadLeavesTheHolderLocked) {
    FXCriticalSection section;
    section.Lock();
    // Joined at once, so the foreign Unlock is over before the checks run.
    std::thread([&] { section.Unlock(); }).join();
    EXPECT_FALSE(otherThreadCanTake(section));
    EXPECT_EQ(section.GetLockOwner(), GetCurrentThreadId());
    EXPECT_TRUE(section.HeldByCurrentThread());
    section.Unlock();
    section.Unlock();  // not held any more: changes nothing
    EXPECT_TRUE(otherThreadCanTake(section));
}

// A lock that cannot be taken must not let the guarded work run unguarded,
// nor let the failed thread's Unlock disturb the real holder.
TEST(FXCriticalSection, AFailedLockThrowsAndTheGuardedWorkDoesNotRun) {
    FXCriticalSection section;
    section.Lock();
    bool ran = onOtherThread([&] {
        bool reached = false;
        // Armed after the main thread has taken its own lock, so that the guard's lock is the one
        // to fail.
        RecursiveMutex::failNextLock(EAGAIN);
        try {
            FXCriticalSectionGuard guard(section);
            reached = true;
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), EAGAIN);
        }
        // This thread never got the section, so the call must leave the main thread's hold and the
        // recorded owner as they are.
        section.Unlock();
        return reached;
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(section.GetLockOwner(), GetCurrentThreadId());
    EXPECT_FALSE(otherThreadCanTake(section));
    section.Unlock();
    EXPECT_TRUE(otherThreadCanTake(section));
}

TEST(FXCriticalSection, TimedTryLockGivesUpWhileAnotherThreadHolds) {
    FXCriticalSection section;
    section.Lock();
    // The interval counts units of 100 ns, 10000 to the millisecond, so this waits 20 ms at most.
    EXPECT_FALSE(onOtherThread([&] { return section.TryLock(CTimeInterval(20 * 10000)); }));
    section.Unlock();
    EXPECT_TRUE(onOtherThread([&] {
        bool taken = section.TryLock(CTimeInterval::FromSeconds(1));
        // Read while the section is still held, because Unlock clears the owner.
        uint64_t owner = section.GetLockOwner();
        if (taken) section.Unlock();
        return taken && owner == GetCurrentThreadId();
    }));
}

// A wait of 999 ms carries the clock's fraction past a whole second on all but
// a thousandth of the runs: the deadline must still be a valid time.
TEST(RecursiveMutex, ATimedLockWaitsOutItsTimeWhateverTheClocksFraction) {
    RecursiveMutex mutex;
    ASSERT_EQ(mutex.lock(), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(onOtherThread([&] { return mutex.lockWithin(999); }), ETIMEDOUT);
    // Accepts 990 ms for a wait of 999, leaving 9 ms of tolerance while still catching a wait that
    // returned early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(990));
    mutex.unlock();
}

TEST(FXCriticalSection, GuardSerialisesThreads) {
    FXCriticalSection section;
    EXPECT_EQ(countOnFourThreads([&](auto add) {
                  FXCriticalSectionGuard guard(section);
                  add();
              }),
              4000);
}

TEST(CTimeInterval, CountsHundredNanosecondUnits) {
    EXPECT_EQ(CTimeInterval::FromSeconds(300).AsMilliseconds(), 300000);
    // Division by 10000 drops the fraction toward zero: 19999 gives 1, and -15000 gives -1, not
    // -2.
    EXPECT_EQ(CTimeInterval(19999).AsMilliseconds(), 1);
    EXPECT_EQ(CTimeInterval(-15000).AsMilliseconds(), -1);
}

TEST(ZkCriticalSection, IsRecursiveAndIgnoresLeaveByAnOutsider) {
    ZkCriticalSection section;
    section.enter(true);
    {
        // Entering again on the same thread must not block, and the end of this scope gives back
        // only the inner level.
        ZkCriticalSectionLock again(&section);
    }
    // If this outside leave counted, the section would be free and the thread started next would
    // get through.
    std::thread([&] { section.leave(); }).join();
    Blocked other([&] {
        ZkCriticalSectionLock lock(&section);
    });
    EXPECT_TRUE(other.stillWaiting());
    // Gives back the last level, so the blocked thread can finish before the destructor of other
    // joins it.
    section.leave();
}

TEST(ZkCriticalSection, AFailedEnterThrowsAndTheGuardedWorkDoesNotRun) {
    ZkCriticalSection section;
    bool reached = false;
    // Makes the constructor of the lock below throw, so the statement after it is never reached.
    RecursiveMutex::failNextLock(EAGAIN);
    EXPECT_THROW(
        {
            ZkCriticalSectionLock lock(&section);
            reached = true;
        },
        std::system_error);
    EXPECT_FALSE(reached);
}

TEST(ZkCriticalSection, LockSerialisesThreadsAndNullLockDoesNothing) {
    // Stays alive for the whole test, so both its construction and its destruction with a null
    // section are covered.
    ZkCriticalSectionLock none(nullptr);
    ZkCriticalSection section;
    EXPECT_EQ(countOnFourThreads([&](auto add) {
                  ZkCriticalSectionLock lock(&section);
                  add();
              }),
              4000);
}

TEST(ZkSemaphore, WaitBlocksUntilReleased) {
    ZkSemaphore semaphore(0);
    std::atomic<int> through{0};
    {
        Blocked first([&] { semaphore.wait(); ++through; });
        Blocked second([&] { semaphore.wait(); ++through; });
        EXPECT_TRUE(first.stillWaiting());
        // Must happen inside the block: leaving it joins both threads, and each needs one of the
        // two permits. The joins also ensure that both increments are done before the count is
        // checked.
        semaphore.release(2);
    }
    EXPECT_EQ(through, 2);
}

TEST(ZkSemaphore, CountOneActsAsALock) {
    ZkSemaphore semaphore(1);
    EXPECT_EQ(countOnFourThreads([&](auto add) {
                  semaphore.wait();
                  add();
                  semaphore.release(1);
              }),
              4000);
}

TEST(ZKSimpleDBSem, ReleasesByOneWhateverTheArgument) {
    ZKSimpleDBSem semaphore(1);
    semaphore.wait();
    // Adds one permit, not five. The next wait uses it up, so the thread after that has to block
    // until the final release.
    semaphore.release(5);
    semaphore.wait();
    Blocked other([&] { semaphore.wait(); });
    EXPECT_TRUE(other.stillWaiting());
    semaphore.release(1);
}
