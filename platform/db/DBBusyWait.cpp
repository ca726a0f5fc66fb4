#include "platform/db/DBBusyWait.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace zk::db {
namespace {

using Clock = std::chrono::steady_clock;

// SQLite's own wait backs off to 100 ms between tries. A thread that holds a
// lock of the server while it waits (the chunk id lock) then keeps every
// other stream queued behind it long after the catalogue came free, so the
// wait tries again at a short, fixed pause instead.
constexpr auto kPause = std::chrono::microseconds(1000);

int waitOnce(void* limit, int tries) {
    thread_local Clock::time_point start;
    const Clock::time_point now = Clock::now();
    if (tries == 0) start = now;
    const auto allowed = std::chrono::milliseconds(reinterpret_cast<intptr_t>(limit));
    const auto waited = now - start;
    if (waited >= allowed) return 0;
    std::this_thread::sleep_for(std::min<Clock::duration>(kPause, allowed - waited));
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

}  // namespace zk::db
