// Two processes of eight streams each on one catalogue, drawing chunk ids,
// creating archive files and committing chunks at once: no id handed out
// twice, no row lost, and no deadlock (a watchdog ends the test). Every reply
// succeeding shows that the busy catalogue's codes were retried.
#include <signal.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/reliability/CatalogueChecks.h"
#include "tests/road/RoadTestKit.h"

namespace {

using namespace reliability;
using Clock = std::chrono::steady_clock;

constexpr auto kWatchdog = std::chrono::seconds(300);

class Concurrency : public roadtest::RoadFolder {};

TEST_F(Concurrency, TwoProcessesOfEightStreamsHandOutEveryIdOnceAndLoseNothing) {
    constexpr int kProcesses = 2, kStreams = 8, kFiles = 3, kChunks = 4;
    // The catalogue and its shared rows first, so that the processes meet in their backups.
    ASSERT_EQ(exitStatus(startRoad({catalogPath, folder + "/setup", 1, 1, kChunks}), true), 0);
    Journal journal;

    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = startRoad({catalogPath, folder + "/journal" + std::to_string(p), kStreams, kFiles, kChunks});
        ASSERT_NE(children[p], 0);
    }
    int status[kProcesses] = {-1, -1};
    const auto start = Clock::now();
    for (int running = kProcesses; running > 0;) {
        running = 0;
        for (int p = 0; p < kProcesses; ++p) {
            if (status[p] == -1) status[p] = exitStatus(children[p], false);
            running += status[p] == -1;
        }
        if (running && Clock::now() - start > kWatchdog) {
            for (int p = 0; p < kProcesses; ++p)
                if (status[p] == -1) ::kill(children[p], SIGKILL), exitStatus(children[p], true);
            FAIL() << "the processes did not finish within the watchdog's time: a deadlock";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int p = 0; p < kProcesses; ++p) {
        EXPECT_EQ(status[p], 0) << "process " << p << " (its failure is on the standard error)";
        readJournal(folder + "/journal" + std::to_string(p), journal);
    }

    const size_t files = kProcesses * kStreams * kFiles, chunks = files * kChunks;
    EXPECT_EQ(journal.files.size(), files);
    EXPECT_EQ(journal.chunks.size(), chunks);
    EXPECT_EQ(std::set<long long>(journal.files.begin(), journal.files.end()).size(), files) << "an archive file id twice";
    std::set<long long> chunkIds;
    for (const auto& [chunk, file, number] : journal.chunks) chunkIds.insert(chunk);
    EXPECT_EQ(chunkIds.size(), chunks) << "a chunk id twice";
    for (const std::string& fault : checkCatalogue(catalogPath, journal, kChunks)) ADD_FAILURE() << fault;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archFile"), static_cast<long long>(files) + 1) << "with the setup's";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archChunkMapping"), static_cast<long long>(chunks + kChunks));
}

}  // namespace
