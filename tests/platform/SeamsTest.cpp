/*
 * Exercises the replaceable sources of time, sleep and randomness, then the two timing classes
 * that read the monotonic source. The tests install lambdas through the setters and move time by
 * changing a local variable, so no measured interval depends on the speed of the machine.
 * Replacements stay in force until resetAll, which the fixture calls after a test body ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/counters/Counters.h"
#include "platform/seams/Seams.h"

namespace {

class SeamsTest : public ::testing::Test {
protected:
    // The installed lambdas refer to locals of the test body, so leaving one in place would let a
    // later test call into dead variables.
    void TearDown() override { zk::seams::resetAll(); }
};

}  // namespace

TEST_F(SeamsTest, EachSeamCanBeReplacedAndRestored) {
    std::vector<uint64_t> slept;
    zk::seams::setWallClock([] { return int64_t{1700000000}; });
    zk::seams::setMonotonicMicros([] { return uint64_t{5000000}; });
    zk::seams::setSleeper([&](uint64_t ms) { slept.push_back(ms); });
    zk::seams::setRandom([] { return 12345u; });
    EXPECT_EQ(zk::seams::nowSeconds(), 1700000000);
    EXPECT_EQ(zk::seams::monotonicMicros(), 5000000u);
    // The millisecond reading follows the replaced microsecond source: 5000000 / 1000 = 5000.
    EXPECT_EQ(zk::seams::monotonicMillis(), 5000u);
    zk::seams::sleepMillis(15000);
    EXPECT_EQ(slept, std::vector<uint64_t>{15000});
    EXPECT_EQ(zk::seams::randomDraw(), 12345u);

    zk::seams::resetAll();
    // The fake clock would answer exactly 1700000000, so a strictly greater value shows that the
    // real one is back.
    EXPECT_GT(zk::seams::nowSeconds(), 1700000000);
    uint64_t before = zk::seams::monotonicMicros();
    zk::seams::sleepMillis(2);
    EXPECT_GE(zk::seams::monotonicMicros() - before, 2000u);
    EXPECT_LE(zk::seams::randomDraw(), 0x7FFFFFFFu);
}

TEST_F(SeamsTest, StopWatchAddsIntervalsUntilReset) {
    uint64_t now = 1000;
    zk::seams::setMonotonicMicros([&] { return now; });
    CStopWatch watch;
    watch.Init("ArMgrPerfLogs", 0);
    EXPECT_EQ(watch.name(), "ArMgrPerfLogs");
    watch.Stop();  // not started: nothing
    EXPECT_EQ(watch.Time(), 0.0);
    watch.Start();
    now += 2500000;
    watch.Stop();
    // Ticks here are microseconds: 2500000 / 1000000 = 2.5 seconds. The second interval adds 0.5
    // without a Reset between them.
    EXPECT_DOUBLE_EQ(watch.Time(), 2.5);
    watch.Start();
    now += 500000;
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.Time(), 3.0);
    watch.Reset();
    EXPECT_EQ(watch.Time(), 0.0);
    // With a rate of zero there is no meaningful quotient, and the reading is 0.0 although 10
    // ticks have been counted.
    watch.m_elapsedTicks = 10;
    watch.m_ticksPerSecond = 0;
    EXPECT_EQ(watch.Time(), 0.0);
}

TEST_F(SeamsTest, AverageCounterTimesOneCall) {
    uint64_t now = 0;
    zk::seams::setMonotonicMicros([&] { return now; });
    CAverageCounter counter(nullptr);
    counter.Reset();
    counter.Start();
    now += 1500;
    counter.Stop();
    EXPECT_DOUBLE_EQ(counter.Time(), 0.0015);
}
