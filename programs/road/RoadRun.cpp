/*
 * Opens and prepares the catalogue, plays each stream's backup and then its restore on a thread of
 * its own, and sums the results once the threads are joined. The streams share the job list, which
 * stays unchanged while they run, and the atomic tally. A failure reply ends only the stream that
 * got it; the others play on.
 */
#include "programs/road/RoadRun.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBQuery.h"
#include "programs/road/RoadProgress.h"
#include "programs/road/RoadStream.h"

namespace road {
namespace {

// The media agent's network password in clear: the data keys travel under it.
// False with error when it cannot be read.
bool mediaAgentPassword(std::string& clear, std::string& error) {
    zk::db::DBRowValues row;
    if (zk::db::queryOneRow(nullptr, "SELECT client_password FROM APP_Client WHERE id = ?1",
                            {static_cast<long long>(kMediaAgent)}, row, &error) != 0 || row.empty())
        return false;
    if (ZKPassword::decrypt(zk::db::asText(row[0]), clear) != ZKPassword::kOk) {
        error = "cannot decipher the media agent's network password";
        return false;
    }
    return true;
}

}  // namespace

int runRoad(const Plan& plan, Outcome& outcome) {
    outcome = {};
    const auto start = std::chrono::steady_clock::now();
    const Target target = plan.encrypted ? kEncrypted : kPlain;
    if (int rc = openCatalog(plan.catalogPath, outcome.failure)) return rc;
    if (int rc = prepareRun(target, plan.streams, outcome.jobs, outcome.failure)) return rc;
    StreamShape shape{target, plan.archiveFiles, plan.chunks, plan.chunkBytes, "", plan.journal};
    if (plan.encrypted)
        if (!mediaAgentPassword(shape.mediaAgentPassword, outcome.failure)) return 1;

    Tally tally;
    // Every stream is made before the first thread starts, and each thread is
    // handed its own stream and failure: growing the list while a thread read
    // it moved the streams away under that thread.
    std::vector<std::unique_ptr<RoadStream>> streams;
    for (int s = 0; s < plan.streams; ++s)
        streams.push_back(std::make_unique<RoadStream>(shape, outcome.jobs, tally));
    std::vector<std::string> failures(streams.size());
    {
        // Widened before multiplying, so the product is made in 64 bits: 64 streams of 100000
        // files with 1000000 chunks give 6400000000000, too much for a 32-bit int.
        const uint64_t total = static_cast<uint64_t>(plan.streams) * plan.archiveFiles * plan.chunks;
        // Scoped to this block so that its thread is joined after the streams finish and before
        // the sums are made.
        Progress progress(plan.progress, total, tally);
        outcome.started = true;
        std::vector<std::thread> threads;
        for (size_t s = 0; s < streams.size(); ++s)
            threads.emplace_back([&stream = *streams[s], &failure = failures[s]] {
                failure = stream.backup();
                if (failure.empty()) failure = stream.restore();
            });
        for (std::thread& thread : threads) thread.join();
    }

    // A stream lists only finalised files, so after a failure these counts can be lower than the
    // tally's committed chunks.
    for (size_t s = 0; s < streams.size(); ++s) {
        const RoadStream& stream = *streams[s];
        for (const WrittenFile& file : stream.files()) {
            ++outcome.archiveFiles;
            outcome.chunks += file.chunks.size();
        }
        outcome.keysMatched += stream.keysMatched();
        addStats(outcome.stats, stream.stats());
        // The first failure in list order is kept, not the first in time: if streams 2 and 3 fail,
        // the text starts with "stream 2: ".
        if (outcome.failure.empty() && !failures[s].empty())
            outcome.failure = "stream " + std::to_string(s + 1) + ": " + failures[s];
    }
    outcome.chunksRestored = tally.restored.load();
    outcome.bytes = outcome.chunks * static_cast<uint64_t>(plan.chunkBytes);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome.failure.empty() ? 0 : 1;
}

}  // namespace road
