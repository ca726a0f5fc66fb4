#pragma once
// The named lock "setChunksToCopy", which serialises the chunk population of
// every chunk handler of the server (replication, synthetic full,
// verification) across jobs and processes. Each insert or segment call of a
// population takes it on its own, waiting as long as another call runs.
#include <memory>

#include "platform/sync/MDLock.h"

namespace amhx::chunkhandlers {

constexpr const char* kPopulationLockName = "setChunksToCopy";

// The lock (or another population lock of that name), taken: null when no
// lock object could be made or the wait ended without it. Only a lock that
// was taken is handed out, so only a held lock is released.
std::unique_ptr<MDLock> takePopulationLock(const char* name = kPopulationLockName);

}  // namespace amhx::chunkhandlers
