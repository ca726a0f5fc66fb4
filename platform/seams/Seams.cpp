/*
 * Routes the clocks, sleeping and random draws through one process-wide table of replaceable
 * functions. A call copies its table entry under the table's lock and runs the copy, or falls back
 * to the real source when the entry is empty. The setters swap entries under the same lock, so a
 * replacement counts from the next call on.
 */
#include "platform/seams/Seams.h"

#include <chrono>
#include <mutex>
#include <random>
#include <thread>

namespace zk::seams {
namespace {

struct SeamTable {
    std::mutex lock;
    std::function<int64_t()> wall;
    std::function<uint64_t()> micros;
    std::function<void(uint64_t)> sleeper;
    std::function<uint32_t()> random;
};

SeamTable& seams() {
    static SeamTable table;
    return table;
}

template <class Fn>
Fn current(Fn SeamTable::*member) {
    SeamTable& t = seams();
    std::lock_guard<std::mutex> guard(t.lock);
    // Returns a copy, so the caller runs the hook after the lock is released; a hook that itself
    // used a seam would otherwise lock the same mutex twice.
    return t.*member;
}

template <class Fn>
void replace(Fn SeamTable::*member, Fn fn) {
    SeamTable& t = seams();
    std::lock_guard<std::mutex> guard(t.lock);
    t.*member = std::move(fn);
}

uint32_t realRandom() {
    // One engine per thread, seeded on that thread's first draw, so draws need no lock.
    thread_local std::mt19937 engine{std::random_device{}()};
    // Clearing the top bit keeps the result within 0 to 2147483647, which fits a signed int.
    return engine() & 0x7FFFFFFFu;
}

}  // namespace

int64_t nowSeconds() {
    if (auto fn = current(&SeamTable::wall)) return fn();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

uint64_t monotonicMicros() {
    if (auto fn = current(&SeamTable::micros)) return fn();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Goes through monotonicMicros, so a replaced microsecond clock drives this one too: 1999
// microseconds give 1.
uint64_t monotonicMillis() { return monotonicMicros() / 1000; }

void sleepMillis(uint64_t ms) {
    if (auto fn = current(&SeamTable::sleeper)) return fn(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t randomDraw() {
    if (auto fn = current(&SeamTable::random)) return fn();
    return realRandom();
}

void setWallClock(std::function<int64_t()> fn) { replace(&SeamTable::wall, std::move(fn)); }
void setMonotonicMicros(std::function<uint64_t()> fn) { replace(&SeamTable::micros, std::move(fn)); }
void setSleeper(std::function<void(uint64_t)> fn) { replace(&SeamTable::sleeper, std::move(fn)); }
void setRandom(std::function<uint32_t()> fn) { replace(&SeamTable::random, std::move(fn)); }

void resetAll() {
    setWallClock({});
    setMonotonicMicros({});
    setSleeper({});
    setRandom({});
}

}  // namespace zk::seams
