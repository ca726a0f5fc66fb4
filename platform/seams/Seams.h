#pragma once
// Clock, sleep and random draws go through these seams so that retry pauses,
// hourly guards and period arithmetic can be tested without waiting.
#include <cstdint>
#include <functional>

namespace zk::seams {

// Seconds since 1970 (the wall clock).
int64_t nowSeconds();
// Monotonic milliseconds, for measuring durations.
uint64_t monotonicMillis();
// Monotonic microseconds, for the stopwatches.
uint64_t monotonicMicros();
void sleepMillis(uint64_t ms);
// A non-negative pseudo-random number (as rand() gives).
uint32_t randomDraw();

// Test hooks: replace one seam; resetAll() restores the real ones.
void setWallClock(std::function<int64_t()> fn);
void setMonotonicMicros(std::function<uint64_t()> fn);
void setSleeper(std::function<void(uint64_t)> fn);
void setRandom(std::function<uint32_t()> fn);
void resetAll();

}  // namespace zk::seams
