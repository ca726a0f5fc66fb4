// The job lock of the chunk handlers: a named lock per job that serialises the
// controller's calls for one job across processes (and across lock objects of
// one process), timed on the clock and sleep seams.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

#include "platform/log/LogCapture.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/base/TestChunkHandler.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::test::TestChunkHandler;

constexpr int kOwnJob = 7;
constexpr int kOtherJob = 9;

// A child process whose handler holds a job's lock, taken with lockJob, until release().
zk::test::ForkedHolder holdInChild(AMChunkHandler& handler, int jobId) {
    return zk::test::ForkedHolder([&handler, jobId] {
        MDLock* lock = handler.lockJob("child", jobId, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([&handler, lock] { handler.unlockJob(lock, "child", 0, "", 0); });
    });
}

class JobLock : public zk::test::CatalogTest {
protected:
    JobLock() { handler.m_jobId = kOwnJob; }

    // Whether a lock object of our own could take the job's lock now (it lets go at once).
    static bool isFree(long long jobId) {
        MDLock probe(AMChunkHandler::LOCKNAME2(jobId).c_str());
        if (!probe.set(0)) return false;
        probe.unset();
        return true;
    }

    zk::test::PrivateRunFolder runFolder;
    zk::log::Capture log;
    TestChunkHandler handler;
};

TEST_F(JobLock, NameIsThePrefixAndTheJobId) {
    struct Case {
        long long jobId;
        const char* name;
    } const cases[] = {{7, "AMCHUNKHANDLER_7"},
                       {4711, "AMCHUNKHANDLER_4711"},
                       {0, "AMCHUNKHANDLER_0"},
                       {-3, "AMCHUNKHANDLER_-3"},
                       {1LL << 40, "AMCHUNKHANDLER_1099511627776"}};
    for (const Case& c : cases) EXPECT_EQ(AMChunkHandler::LOCKNAME2(c.jobId), c.name) << c.jobId;
}

TEST_F(JobLock, LocksTheNamedJobOrTheHandlersOwn) {
    struct Case {
        int argument;
        int locked;
    } const cases[] = {{0, kOwnJob}, {-1, kOwnJob}, {kOtherJob, kOtherJob}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        MDLock* lock = handler.lockJob("AMTest::op", c.argument, "", 0);
        ASSERT_NE(lock, nullptr);
        EXPECT_FALSE(isFree(c.locked));
        EXPECT_TRUE(isFree(c.locked == kOwnJob ? kOtherJob : kOwnJob));
        EXPECT_TRUE(handler.isJobLocked(c.locked));
        handler.unlockJob(lock, "AMTest::op", 0, "", 0);
        EXPECT_TRUE(isFree(c.locked));
    }
    handler.unlockJob(nullptr, "AMTest::op", 0, "", 0);
}

TEST_F(JobLock, IsJobLockedNeitherWaitsNorTakesTheLock) {
    zk::test::FakeClock clock;
    EXPECT_FALSE(handler.isJobLocked(0));
    EXPECT_TRUE(isFree(kOwnJob));
    {
        zk::test::ForkedHolder holder = holdInChild(handler, kOwnJob);
        EXPECT_TRUE(handler.isJobLocked(kOwnJob));
        EXPECT_TRUE(handler.isJobLocked(0));
        EXPECT_TRUE(handler.isJobLocked(-1));
        EXPECT_FALSE(handler.isJobLocked(kOtherJob));
    }
    EXPECT_EQ(clock.sleptMillis(), 0u);
    EXPECT_FALSE(handler.isJobLocked(kOwnJob));
}

// A wait that ends without the lock hands nothing out: the caller takes its
// failure path instead of going on unguarded.
TEST_F(JobLock, WaitsGiveUpWhileAnotherProcessHoldsTheLock) {
    zk::test::ForkedHolder holder = holdInChild(handler, kOwnJob);
    zk::test::FakeClock clock;
    struct Case {
        bool longWait;
        uint64_t waitedMs;
        const char* line;
    } const cases[] = {
        {false, 60000, ":Lock.cpp:12: Fail to request Lock [7] by function AMTest::op in 60 seconds"},
        {true, 300000, ":Lock.cpp:12: Fail to request Lock [7] by function AMTest::op in 300 seconds"},
    };
    uint64_t slept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.clear();
        MDLock* lock = c.longWait ? handler.lockJob("AMTest::op", 0, "Lock.cpp", 12)
                                  : handler.lockJobNoWait("AMTest::op", 0, "Lock.cpp", 12);
        EXPECT_EQ(lock, nullptr);
        slept += c.waitedMs;
        EXPECT_EQ(clock.sleptMillis(), slept);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].tag, "AMChunkHandler");
        EXPECT_EQ(lines[0].jobId, 0);
        EXPECT_EQ(lines[0].text, c.line);
    }

    holder.release();
    MDLock* lock = handler.lockJob("AMTest::op", 0, "", 0);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(clock.sleptMillis(), slept);
    handler.unlockJob(lock, "AMTest::op", 0, "", 0);
}

// Each lock object has its own descriptor: two objects of one process (two
// threads of the controller) exclude each other too.
TEST_F(JobLock, LockObjectsOfOneProcessExcludeEachOther) {
    zk::test::FakeClock clock;
    TestChunkHandler other;
    MDLock* held = handler.lockJob("AMTest::first", kOwnJob, "", 0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(other.lockJobNoWait("AMTest::second", kOwnJob, "", 0), nullptr);
    EXPECT_EQ(clock.sleptMillis(), 60000u);
    handler.unlockJob(held, "AMTest::first", 0, "", 0);
    MDLock* taken = other.lockJobNoWait("AMTest::second", kOwnJob, "", 0);
    EXPECT_NE(taken, nullptr);
    other.unlockJob(taken, "AMTest::second", 0, "", 0);
}

TEST_F(JobLock, NoLockObjectRaisesACriticalEvent) {
    // A run folder that others may enter is refused: no lock file, no lock object.
    ASSERT_EQ(::mkdir(runFolder.path().c_str(), 0700), 0);
    ASSERT_EQ(::chmod(runFolder.path().c_str(), 0777), 0);
    EXPECT_EQ(handler.lockJob("AMTest::op", 0, "", 0), nullptr);
    EXPECT_EQ(handler.lockJobNoWait("AMTest::op", 0, "", 0), nullptr);
    EXPECT_FALSE(handler.isJobLocked(0));
    const auto events = log.events();
    ASSERT_EQ(events.size(), 3u);
    for (const auto& event : events) {
        EXPECT_EQ(event.severity, "Critical");
        EXPECT_EQ(event.messageId, 0x0D000017);
        EXPECT_EQ(event.jobId, 0);
        EXPECT_EQ(event.flags, 0);
    }
}

}  // namespace
