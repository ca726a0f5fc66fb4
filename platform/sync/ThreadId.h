#pragma once
#include <cstdint>
#include <pthread.h>

// The calling thread's id as a 64-bit number.
inline uint64_t GetCurrentThreadId() { return static_cast<uint64_t>(pthread_self()); }
