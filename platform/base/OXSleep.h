#pragma once
// The platform's pause, in milliseconds, through the sleep seam.
#include <cstdint>

#include "platform/seams/Seams.h"

inline void OXSLEEP(uint64_t milliseconds) { zk::seams::sleepMillis(milliseconds); }
