// The job lock: a named lock per job across the threads and processes of the
// controller, held by every operation on a job's stream readers.
#include <exception>
#include <sstream>

#include "chunkhandlers/base/AMChunkHandler.h"
#include "platform/seams/Seams.h"
#include "platform/sync/MDLock.h"

namespace {

constexpr const char* kTag = "AMChunkHandler";
constexpr int kLockLogLevel = 99;

// A lock object for the name, or null when none can be made (the lock file
// cannot be opened).
MDLock* makeLock(const std::string& name) {
    try {
        return new MDLock(name.c_str());
    } catch (const std::exception&) {
        return nullptr;
    }
}

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

std::string AMChunkHandler::LOCKNAME2(long long jobId) {
    std::ostringstream name;
    name << kLockNamePrefix << jobId;
    return name.str();
}

MDLock* AMChunkHandler::takeJobLock(const char* callerFunction, int jobId, const char* sourceFile, int sourceLine,
                                    unsigned waitMs) {
    const uint64_t start = zk::seams::monotonicMillis();
    const int lockedJob = jobId > 0 ? jobId : m_jobId;
    MDLock* lock = makeLock(LOCKNAME2(lockedJob));
    if (!lock) {
        m_event.CriticalEvent(kLockObjectEvent, 0, 0);
        return nullptr;
    }
    // A wait that ends without the lock hands nothing out: the caller would go
    // on unguarded.
    if (!lock->set(waitMs)) {
        delete lock;
        getDebugHandler()->DebugJob(kTag, 0, ":%s:%d: Fail to request Lock [%d] by function %s in %u seconds",
                                    orEmpty(sourceFile), sourceLine, lockedJob, orEmpty(callerFunction),
                                    waitMs / 1000);
        return nullptr;
    }
    getDebugHandler()->DebugJobLvl(
        kTag, kLockLogLevel, 0, ":%s:%d: Lock [%d] currently is held by function %s, waiting time is %ld milliseconds",
        orEmpty(sourceFile), sourceLine, lockedJob, orEmpty(callerFunction),
        static_cast<long>(zk::seams::monotonicMillis() - start));
    return lock;
}

MDLock* AMChunkHandler::lockJob(const char* callerFunction, int jobId, const char* sourceFile, int sourceLine) {
    return takeJobLock(callerFunction, jobId, sourceFile, sourceLine, kLockWaitMs);
}

MDLock* AMChunkHandler::lockJobNoWait(const char* callerFunction, int jobId, const char* sourceFile,
                                      int sourceLine) {
    return takeJobLock(callerFunction, jobId, sourceFile, sourceLine, kLockNoWaitMs);
}

void AMChunkHandler::unlockJob(MDLock* lock, const char*, int, const char*, int) {
    if (!lock) return;
    lock->unset();
    delete lock;
}

bool AMChunkHandler::isJobLocked(int jobId) {
    MDLock* lock = makeLock(LOCKNAME2(jobId > 0 ? jobId : m_jobId));
    if (!lock) {
        m_event.CriticalEvent(kLockObjectEvent, 0, 0);
        return false;
    }
    const bool held = lock->isSet();
    delete lock;
    return held;
}
