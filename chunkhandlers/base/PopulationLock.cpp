/*
 * Turns both a throwing lock constructor and a failed wait into null, so callers need a single
 * check.
 */
#include "chunkhandlers/base/PopulationLock.h"

#include <exception>

namespace amhx::chunkhandlers {

namespace {
constexpr unsigned kWaitWithoutTimeOut = 0xFFFFFFFF;
}

std::unique_ptr<MDLock> takePopulationLock(const char* name) {
    std::unique_ptr<MDLock> lock;
    try {
        lock = std::make_unique<MDLock>(name);
    } catch (const std::exception&) {
        // Exceptions not derived from std::exception still reach the caller.
        return nullptr;
    }
    if (!lock->set(kWaitWithoutTimeOut)) return nullptr;
    return lock;
}

}  // namespace amhx::chunkhandlers
