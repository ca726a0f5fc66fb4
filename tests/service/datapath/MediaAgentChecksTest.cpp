/*
 * Checks two media agent decisions of an ArchiveManagerHX: waiting for a powered-off agent to come
 * online, and refusing a client newer than its agent. The wait tests replace the clock and the
 * sleeper, so minutes of polling pass without real time, and a sleep is also the moment at which
 * the host row or the waiter count changes. Results are read from return values, output flags,
 * captured log lines and events, and the catalog.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/mm/ZKMMCloudVMInfo.h"
#include "platform/seams/Seams.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

// The SQL texts and expected messages below spell out 910 and 44, so a change here must be made
// there too.
constexpr int kMediaAgent = 910;
constexpr int kJob = 44;

// Media agent 910 is powered off; the test's clock moves only with the sleeps.
class PowerWaitTest : public matest::MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        sql("UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 910");
        zk::seams::setMonotonicMicros([this] { return micros.load(); });
        // The clock is advanced before the host row is touched, so the first poll after a sleep
        // that reaches the chosen second finds the agent online. With 150, the sleeps of 120 and
        // 60 bring the clock to 180 and the row changes during the second.
        zk::seams::setSleeper([this](uint64_t ms) {
            sleeps.push_back(static_cast<int>(ms / 1000));
            micros += ms * 1000;
            if (onlineAfterSeconds >= 0 && micros.load() / 1'000'000 >= static_cast<uint64_t>(onlineAfterSeconds))
                zk::test::execStatement(nullptr, "UPDATE MMHost SET MMHostSoftState = 0 WHERE ClientId = 910", {});
        });
    }
    // The clock and sleeper lambdas hold this fixture's address, so they must not outlive it.
    void TearDown() override { zk::seams::resetAll(); }

    // Atomic because the fifty threads of the limit test advance it from their sleepers.
    std::atomic<uint64_t> micros{0};
    std::vector<int> sleeps;
    long long onlineAfterSeconds = -1;  // never
};

TEST_F(PowerWaitTest, PollsAtShorterIntervalsThenWaitsAMinuteForTheMountPaths) {
    std::vector<int> never = {120, 60};
    // 120 + 60 + 28 * 15 makes 600 seconds of polling; the closing 60 is slept even when the agent
    // never came online.
    never.insert(never.end(), 28, 15);  // the last poll sleep starts at 585 s
    never.push_back(60);
    const struct {
        long long onlineAfter;
        std::vector<int> sleeps;
        bool online, timedOut;
        const char* host = nullptr;  // else the host goes online now or is powered off
    } cases[] = {
        {0, {60}, true, false},
        {150, {120, 60, 60}, true, false},
        {-1, never, false, true},
        {-1, never, false, true, "DELETE FROM MMHost WHERE ClientId = 910"},  // no host record: never online
    };
    for (const auto& c : cases) {
        // Each case sets the host state anew, since an earlier one may have left it online. The
        // deleting case has to stay last: a later UPDATE would find no row.
        sql(c.host                ? c.host
            : c.onlineAfter == 0 ? "UPDATE MMHost SET MMHostSoftState = 0 WHERE ClientId = 910"
                                 : "UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 910");
        micros = 0;
        sleeps.clear();
        onlineAfterSeconds = c.onlineAfter;
        bool online = false, timedOut = false;
        EXPECT_EQ(hx.waitingForMAToComeOnline(kMediaAgent, kJob, online, timedOut), 0);
        EXPECT_EQ(sleeps, c.sleeps) << "online after " << c.onlineAfter;
        EXPECT_EQ(online, c.online);
        EXPECT_EQ(timedOut, c.timedOut);
        EXPECT_EQ(ZKMMCloudVMInfo::waiters(kMediaAgent), 0) << "counted out again";
    }
}

// A caller that stops waiting is always counted out of the process's waiters,
// also when the power manager refuses its count-out.
TEST_F(PowerWaitTest, ARefusedCountOutStillFreesTheCallersPlace) {
    // Counting the waiter out during the sleep leaves nothing for the caller's own count-out,
    // which is then refused.
    zk::seams::setSleeper([](uint64_t) {
        // The power manager forgets the waiter behind the caller's back.
        CloudVMPowerManagementParams out;
        out.hostId = kMediaAgent;
        out.operation = CloudVMPowerManagementParams::kCountWaiterOut;
        ZKMMCloudVMInfo(1).performCloudVMOperations(out);
    });
    sql("UPDATE MMHost SET MMHostSoftState = 0 WHERE ClientId = 910");
    // One call more than the limit of 50: if a refused count-out kept its place, the last call
    // would be turned away and online would stay false.
    for (int i = 0; i < 51; ++i) {
        bool online = false, timedOut = false;
        hx.waitingForMAToComeOnline(kMediaAgent, kJob, online, timedOut);
        ASSERT_TRUE(online) << "call " << i << " waited";
    }
    EXPECT_FALSE(capture.contains("reached maximum limit"));
    EXPECT_TRUE(capture.contains("Failed to decrease archive manager thread count for power management. For Debug "
                                 "hostId [910]."));
}

TEST_F(PowerWaitTest, TheFiftyFirstCallerReturnsAtOnce) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> asleep{0};
    // Holds every waiter inside its first sleep, and so counted in, until release is set.
    zk::seams::setSleeper([&](uint64_t ms) {
        ++asleep;
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
        // A thousand times the time asked for: a 120 second sleep moves the clock by 120,000
        // seconds, far past the 600 of polling.
        micros += ms * 1000 * 1000;  // every later poll finds the time up
    });
    std::vector<std::thread> waiters;
    for (int i = 0; i < 50; ++i)
        waiters.emplace_back([&] {
            // Each thread has its own manager, so the limit is shown to hold across instances.
            ArchiveManagerHX own(nullptr);
            bool online = false, timedOut = false;
            own.waitingForMAToComeOnline(kMediaAgent, kJob, online, timedOut);
        });
    while (asleep.load() < 50) std::this_thread::yield();
    bool online = false, timedOut = false;
    // This runs while the fifty are still held; a call that slept would block here for good, as
    // release is set only afterwards.
    EXPECT_EQ(hx.waitingForMAToComeOnline(kMediaAgent, kJob, online, timedOut), 0);
    EXPECT_FALSE(online);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(capture.contains("Archive Manager thread count reached maximum limit for power management. Skipping "
                                 "to wait the MediaAgent[910] to come online."));
    {
        // Set under the mutex so that no waiter can miss the wake-up between testing release and
        // blocking.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    // The threads use this test's locals by reference, so they must end before it returns.
    for (auto& t : waiters) t.join();
    EXPECT_EQ(ZKMMCloudVMInfo::waiters(kMediaAgent), 0);
}

class VersionTest : public matest::MediaAgentTest {};

TEST_F(VersionTest, AClientNewerThanItsMediaAgentIsRefusedAndTheJobIsTold) {
    zk::settings::set("Platform", "HOST_NAME", "cs1");
    sql("INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (44, 2, 4), (45, 2, 4)");  // 45: another job
    EXPECT_EQ(hx.checkSrcDestVersionCompatibility(kJob, 900, 910), 0) << "same release";
    EXPECT_EQ(hx.checkSrcDestVersionCompatibility(kJob, 920, 922), 0) << "older client";
    EXPECT_TRUE(capture.events().empty());

    // The same pair as the accepted one, swapped: now the client is the newer side.
    EXPECT_EQ(hx.checkSrcDestVersionCompatibility(kJob, 922, 920), 1012);
    EXPECT_TRUE(capture.contains("Error: Unsupported MediaAgent version. Client [dest15] is at higher version than "
                                 "MediaAgent [dest11]."));
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    const auto& event = events[0];
    EXPECT_EQ(event.severity, "Critical");
    EXPECT_EQ(event.messageId, 0x5000010B);
    ASSERT_EQ(event.args.size(), 2u);
    // Only the first six bytes are compared; whatever follows the name in the argument is left
    // open.
    EXPECT_EQ(event.args[0].bytes.substr(0, 6), "dest15") << "the client first, then the media agent";
    EXPECT_EQ(catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 44"), 0x5000010B);
    EXPECT_EQ(catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 45"), 0);

    EXPECT_EQ(hx.checkSrcDestVersionCompatibility(kJob, 999, 910), 1) << "an unknown client";
    EXPECT_EQ(hx.checkSrcDestVersionCompatibility(kJob, 922, 999), 1) << "an unknown media agent";
    // The fault strikes the next call of this procedure, with a pair that passed above, so the 2
    // comes from the database error alone; its code 2005 appears only in the log.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archCheckSrcDestVersionCompatibility");
    EXPECT_EQ(hx.checkSrcDestVersionCompatibility(kJob, 900, 910), 2);
    EXPECT_TRUE(capture.contains("Error: Failed to check source and destination version. ErrorCode: 2005"));
    // Still the one event of the refusal: neither unknown ids nor the database error raise
    // another.
    EXPECT_EQ(capture.events().size(), 1u);
}

}  // namespace
