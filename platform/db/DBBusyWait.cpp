#include "platform/db/DBBusyWait.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zk::db {
namespace {

using Clock = std::chrono::steady_clock;

// SQLite's own wait backs off to 100 ms between tries. A thread that holds a
// lock of the server while it waits (the chunk id lock) then keeps every
// other stream queued behind it long after the catalogue came free, so the
// wait tries again at a short, fixed pause instead.
// A pause ends early when a write transaction of this process ends: the
// streams of one process hand the write lock on at once instead of leaving
// it idle until a waiter's pause is over. Other processes' ends are only
// seen by trying again.
constexpr auto kPause = std::chrono::microseconds(1000);

struct WriteEnds {
    std::mutex lock;
    std::condition_variable ended;
    uint64_t count = 0;
};

WriteEnds& writeEnds() {
    static WriteEnds* ends = new WriteEnds;  // connections may wait while statics are torn down
    return *ends;
}

int waitOnce(void* limit, int tries) {
    thread_local Clock::time_point start;
    const Clock::time_point now = Clock::now();
    if (tries == 0) start = now;
    const auto allowed = std::chrono::milliseconds(reinterpret_cast<intptr_t>(limit));
    const auto waited = now - start;
    if (waited >= allowed) return 0;
    WriteEnds& ends = writeEnds();
    std::unique_lock<std::mutex> guard(ends.lock);
    const uint64_t seen = ends.count;
    ends.ended.wait_for(guard, std::min<Clock::duration>(kPause, allowed - waited),
                        [&] { return ends.count != seen; });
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
