/*
 * Takes the population lock, waiting without a time-out; the caller gets sole ownership of a held
 * lock, or null when the lock object cannot be made or the lock is not obtained.
 */
#include "chunkhandlers/PopulationLock.h"

#include <exception>

namespace chunkpopulation {

namespace {
constexpr unsigned kWaitWithoutTimeOut = 0xFFFFFFFF;
}

std::unique_ptr<MDLock> takePopulationLock() {
    std::unique_ptr<MDLock> lock;
    try {
        lock = std::make_unique<MDLock>(kPopulationLockName);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!lock->set(kWaitWithoutTimeOut)) return nullptr;
    return lock;
}

}  // namespace chunkpopulation
