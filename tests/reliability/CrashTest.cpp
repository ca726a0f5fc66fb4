// Backups killed at random points, again and again, on one catalogue: after
// each kill the catalogue opens and is consistent, and keeps every reply sent
// before the kill. ARCHMGR_CRASH_SEED replays a run (the seed is printed);
// ARCHMGR_CRASH_SECONDS is how long the killing goes on (default 45; at least
// a few kills however slow the machine).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include "programs/road/RoadRun.h"
#include "tests/reliability/CatalogueChecks.h"
#include "tests/road/RoadTestKit.h"

namespace {

using namespace reliability;
using Clock = std::chrono::steady_clock;

constexpr int kFewestKills = 5;

long long fromEnvironment(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    return text ? std::atoll(text) : fallback;
}

class CrashSafety : public roadtest::RoadFolder {
protected:
    // Roads one after the other until the kill.
    ChildPlan childPlan(int runs) const { return {catalogPath, folder + "/journal", 2, 3, 4, runs}; }
};

TEST_F(CrashSafety, AKilledBackupLeavesAConsistentCatalogueThatKeepsEveryReply) {
    const unsigned seed = static_cast<unsigned>(fromEnvironment("ARCHMGR_CRASH_SEED", std::random_device{}()));
    const auto budget = std::chrono::seconds(fromEnvironment("ARCHMGR_CRASH_SECONDS", 45));
    std::cout << "crash seed " << seed << " (ARCHMGR_CRASH_SEED replays it)" << std::endl;
    std::mt19937 random(seed);
    const ChildPlan plan = childPlan(1), untilKilled = childPlan(1000000);

    // A whole run first makes the catalogue, its key files and shared rows; a second times a run.
    const auto first = Clock::now();
    ASSERT_EQ(exitStatus(startRoad(plan), true), 0);
    const auto timed = Clock::now();
    ASSERT_EQ(exitStatus(startRoad(plan), true), 0);
    const auto runMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - timed).count();
    std::cout << "a whole run takes " << runMs << " ms" << std::endl;
    std::uniform_int_distribution<long long> delayMs(0, runMs + runMs / 2);

    int killed = 0;
    for (int round = 1; Clock::now() - first < budget || killed < kFewestKills; ++round) {
        const pid_t child = startRoad(untilKilled);
        ASSERT_NE(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(child, SIGKILL);
        // A child that ended before the kill crashed or failed on its own.
        const int status = exitStatus(child, true);
        ASSERT_EQ(status, 128 + SIGKILL) << "round " << round << ", seed " << seed << ": the road child "
                                         << endOf(status) << " before it was killed (its standard error says more)";
        ++killed;
        Journal journal;
        readJournal(plan.journalPath, journal);
        const auto faults = checkCatalogue(catalogPath, journal, plan.chunks);
        for (const std::string& fault : faults) ADD_FAILURE() << "round " << round << ", seed " << seed << ": " << fault;
        if (!faults.empty()) return;
    }
    std::cout << killed << " kills" << std::endl;

    // And the catalogue still takes a whole road, restore included.
    road::Plan after;
    after.catalogPath = catalogPath;
    after.chunkBytes = 1 << 20;
    after.progress = false;
    road::Outcome outcome;
    EXPECT_EQ(road::runRoad(after, outcome), 0) << outcome.failure;
}

}  // namespace
