/*
 * Reports progress from a thread that wakes once a second, reads the two shared counters and
 * writes a line to standard error. The destructor stops and joins that thread, so the tally must
 * outlive the object.
 */
#include "programs/road/RoadProgress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace road {
namespace {
constexpr auto kQuietFor = std::chrono::seconds(3);
}  // namespace

// The counts only grow, so a line rewritten after "\r" covers the one before it.
std::string progressLine(uint64_t committed, uint64_t restored, uint64_t total, bool terminal) {
    char line[160];
    std::snprintf(line, sizeof line, "%sarchmgr-road: %llu of %llu chunks committed, %llu found by the restore%s",
                  terminal ? "\r" : "", static_cast<unsigned long long>(committed),
                  static_cast<unsigned long long>(total), static_cast<unsigned long long>(restored),
                  terminal ? "" : "\n");
    return line;
}

Progress::Progress(bool on, uint64_t total, const Tally& tally) : m_total(total), m_tally(tally) {
    if (on) m_thread = std::thread([this] { run(); });
}

// The flag is set under the lock so that the wake-up cannot fall between the thread's check and
// its wait. With progress off there is no thread to join.
Progress::~Progress() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void Progress::run() {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(m_lock);
    bool printed = false;
    while (!m_wake.wait_for(hold, std::chrono::seconds(1), [this] { return m_stop; })) {
        if (std::chrono::steady_clock::now() - start < kQuietFor) continue;
        std::fputs(progressLine(m_tally.committed.load(), m_tally.restored.load(), m_total, terminal).c_str(), stderr);
        printed = true;
    }
    if (printed && terminal) std::fputs("\n", stderr);
}

}  // namespace road
