// A backup killed at random points, again and again, on one catalogue: after
// each kill the catalogue opens and is consistent, and keeps every reply sent
// before the kill. ARCHMGR_CRASH_SEED replays a run (the seed is printed);
// ARCHMGR_CRASH_SECONDS bounds the killing (default 45).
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

long long fromEnvironment(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    return text ? std::atoll(text) : fallback;
}

class CrashSafety : public roadtest::RoadFolder {
protected:
    ChildPlan childPlan() const { return {catalogPath, folder + "/journal", 2, 3, 4}; }
};

TEST_F(CrashSafety, AKilledBackupLeavesAConsistentCatalogueThatKeepsEveryReply) {
    const unsigned seed = static_cast<unsigned>(fromEnvironment("ARCHMGR_CRASH_SEED", std::random_device{}()));
    const auto budget = std::chrono::seconds(fromEnvironment("ARCHMGR_CRASH_SECONDS", 45));
    std::cout << "crash seed " << seed << " (ARCHMGR_CRASH_SEED replays it)" << std::endl;
    std::mt19937 random(seed);
    const ChildPlan plan = childPlan();

    // A whole run first makes the catalogue, its key files and shared rows; a second times a run.
    const auto first = Clock::now();
    ASSERT_EQ(exitStatus(startRoad(plan), true), 0);
    const auto timed = Clock::now();
    ASSERT_EQ(exitStatus(startRoad(plan), true), 0);
    const auto runMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - timed).count();
    std::cout << "a whole run takes " << runMs << " ms" << std::endl;
    std::uniform_int_distribution<long long> delayMs(0, runMs + runMs / 4);

    int killed = 0, finished = 0;
    for (int round = 1; Clock::now() - first < budget; ++round) {
        const pid_t child = startRoad(plan);
        ASSERT_NE(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(child, SIGKILL);
        const int status = exitStatus(child, true);
        ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << "round " << round << ", seed " << seed << ": " << status;
        (status == 0 ? finished : killed)++;
        Journal journal;
        readJournal(plan.journalPath, journal);
        const auto faults = checkCatalogue(catalogPath, journal, plan.chunks);
        for (const std::string& fault : faults) ADD_FAILURE() << "round " << round << ", seed " << seed << ": " << fault;
        if (!faults.empty()) return;
    }
    std::cout << killed << " runs killed, " << finished << " finished before their kill" << std::endl;
    EXPECT_GE(killed, 5) << "too few kills to tell";

    // And the catalogue still takes a whole road, restore included.
    road::Plan after;
    after.catalogPath = catalogPath;
    after.chunkBytes = 1 << 20;
    after.progress = false;
    road::Outcome outcome;
    EXPECT_EQ(road::runRoad(after, outcome), 0) << outcome.failure;
}

}  // namespace
