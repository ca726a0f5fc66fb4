#pragma once
// What the streams have done so far, and the progress line that shows it on
// standard error once a run passes a few seconds: rewritten in place on a
// terminal, one whole line a second elsewhere (a log file).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace road {

// Counted by every stream as it goes.
struct Tally {
    std::atomic<uint64_t> committed{0};  // chunks the backup committed
    std::atomic<uint64_t> restored{0};   // chunks the restore found again
};

// The line for the counts of total chunks; on a terminal it starts with "\r"
// and has no end of line, elsewhere it ends with "\n".
std::string progressLine(uint64_t committed, uint64_t restored, uint64_t total, bool terminal);

// Prints the progress line once a second after the first few seconds, until destroyed.
class Progress {
public:
    Progress(bool on, uint64_t total, const Tally& tally);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

private:
    void run();

    uint64_t m_total;
    const Tally& m_tally;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace road
