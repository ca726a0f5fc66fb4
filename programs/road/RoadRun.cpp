#include "programs/road/RoadRun.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBQuery.h"
#include "programs/road/RoadStream.h"

namespace road {
namespace {

constexpr auto kQuietFor = std::chrono::seconds(3);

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

// Prints the committed chunks once a second after the first few seconds, until stopped.
class Progress {
public:
    Progress(bool on, uint64_t total, const std::atomic<uint64_t>& done) : m_total(total), m_done(done) {
        if (on) m_thread = std::thread([this] { run(); });
    }
    ~Progress() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void run() {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> hold(m_lock);
        bool printed = false;
        while (!m_wake.wait_for(hold, std::chrono::seconds(1), [this] { return m_stop; })) {
            if (std::chrono::steady_clock::now() - start < kQuietFor) continue;
            std::fprintf(stderr, "\rarchmgr-road: %llu of %llu chunks committed",
                         static_cast<unsigned long long>(m_done.load()), static_cast<unsigned long long>(m_total));
            printed = true;
        }
        if (printed) std::fprintf(stderr, "\n");
    }

    uint64_t m_total;
    const std::atomic<uint64_t>& m_done;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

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

    std::atomic<uint64_t> committed{0};
    // Every stream is made before the first thread starts, and each thread is
    // handed its own stream and failure: growing the list while a thread read
    // it moved the streams away under that thread.
    std::vector<std::unique_ptr<RoadStream>> streams;
    for (int s = 0; s < plan.streams; ++s)
        streams.push_back(std::make_unique<RoadStream>(shape, outcome.jobs, committed));
    std::vector<std::string> failures(streams.size());
    {
        const uint64_t total = static_cast<uint64_t>(plan.streams) * plan.archiveFiles * plan.chunks;
        Progress progress(plan.progress, total, committed);
        std::vector<std::thread> threads;
        for (size_t s = 0; s < streams.size(); ++s)
            threads.emplace_back([&stream = *streams[s], &failure = failures[s]] {
                failure = stream.backup();
                if (failure.empty()) failure = stream.restore();
            });
        for (std::thread& thread : threads) thread.join();
    }

    for (size_t s = 0; s < streams.size(); ++s) {
        const RoadStream& stream = *streams[s];
        for (const WrittenFile& file : stream.files()) {
            ++outcome.archiveFiles;
            outcome.chunks += file.chunks.size();
        }
        outcome.chunksRestored += stream.chunksRestored();
        outcome.keysMatched += stream.keysMatched();
        addStats(outcome.stats, stream.stats());
        if (outcome.failure.empty() && !failures[s].empty())
            outcome.failure = "stream " + std::to_string(s + 1) + ": " + failures[s];
    }
    outcome.bytes = outcome.chunks * static_cast<uint64_t>(plan.chunkBytes);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome.failure.empty() ? 0 : 1;
}

}  // namespace road
