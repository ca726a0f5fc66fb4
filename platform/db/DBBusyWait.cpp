#include "platform/db/DBBusyWait.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/sync/ZkNamedMutex.h"

namespace zk::db {
namespace {

using Clock = std::chrono::steady_clock;

// A thread waits for the catalogue as SQLite's own wait does, backing off
// from 1 to 100 ms between tries: the thread that holds the write lock then
// goes on to its next transactions with its connection's pages still
// current, instead of handing the lock to another stream (whose connection
// must read its pages again) at every transaction's end.
// A thread that holds a named lock of the server (the chunk id lock around a
// draw) keeps every other holder-to-be queued behind it, so it tries again
// at a short, fixed pause instead, and at once when a write transaction of
// this process ends. Other processes' ends are only seen by trying again.
constexpr auto kPause = std::chrono::microseconds(1000);
// SQLite's own pauses between tries; the last repeats.
constexpr int kBackOffMillis[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

struct WriteEnds {
    std::mutex lock;
    std::condition_variable ended;
    uint64_t count = 0;
};

WriteEnds& writeEnds() {
    static WriteEnds* ends = new WriteEnds;  // connections may wait while statics are torn down
    return *ends;
}

void backOff(int tries, Clock::duration left) {
    const int millis = kBackOffMillis[std::min<size_t>(static_cast<size_t>(tries), std::size(kBackOffMillis) - 1)];
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(millis), left));
}

void pauseUntilAWriteEnds(Clock::duration left) {
    WriteEnds& ends = writeEnds();
    std::unique_lock<std::mutex> guard(ends.lock);
    const uint64_t seen = ends.count;
    ends.ended.wait_for(guard, std::min<Clock::duration>(kPause, left), [&] { return ends.count != seen; });
}

int waitOnce(void* limit, int tries) {
    thread_local Clock::time_point start;
    const Clock::time_point now = Clock::now();
    if (tries == 0) start = now;
    const auto allowed = std::chrono::milliseconds(reinterpret_cast<intptr_t>(limit));
    const auto waited = now - start;
    if (waited >= allowed) return 0;
    if (ZkNamedMutex::heldByThisThread() == 0)
        backOff(tries, allowed - waited);
    else
        pauseUntilAWriteEnds(allowed - waited);
    return 1;
}

}  // namespace

void setBusyWait(sqlite3* db, int milliseconds) {
    if (milliseconds <= 0) {
        sqlite3_busy_handler(db, nullptr, nullptr);
        return;
    }
    sqlite3_busy_handler(db, &waitOnce, reinterpret_cast<void*>(static_cast<intptr_t>(milliseconds)));
}

void writeTransactionEnded() {
    WriteEnds& ends = writeEnds();
    {
        std::lock_guard<std::mutex> guard(ends.lock);
        ++ends.count;
    }
    ends.ended.notify_all();
}

}  // namespace zk::db
