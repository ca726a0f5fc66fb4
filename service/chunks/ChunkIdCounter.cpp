// Chunk ids come from one counter row of the catalogue, drawn under a named
// lock that every process of the server shares, so that all of them hand out
// one sequence. The lock is held around the draw alone.
#include <exception>
#include <memory>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/sync/ZkNamedMutex.h"
#include "service/common/NBCounterDraw.h"
#include "service/common/RetryRule.h"

namespace {

constexpr const char* kChunkCounter = "Chunk_Counter";
constexpr const char* kChunkIdLock = "AMGETCHUNKIDLOCK";
constexpr int kDrawFailed = 1;  // an attempt's code when the counter gave no id

// Every failed draw is tried again: the attempts in all are the retry bound
// (at least one), so the further attempts are one fewer.
amhx::RetryRule chunkCounterRule() {
    return {{kDrawFailed}, [] { return ArchiveManagerHX::getArchiveDBMaxRetryTimes() - 1; }, 0, 10'000, 5'000};
}

// The draw goes ahead also when the lock cannot be had: the counter's own
// write transaction keeps its values unique, the lock only queues the draws.
long long drawUnderLock(EvDebug& log, int& error, std::string& errorText) {
    std::unique_ptr<ZkNamedMutex> lock;
    try {
        lock = std::make_unique<ZkNamedMutex>(kChunkIdLock);
        lock->lock();
    } catch (const std::exception& e) {
        log.debug("Cannot take the chunk id lock [%s]: %s", kChunkIdLock, e.what());
        lock.reset();
    }
    const long long value = nbCounterNextCount(&error, kChunkCounter, &errorText);
    if (lock) lock->unlock();
    return value;
}

}  // namespace

long long ArchiveManagerHX::getNextChunkID() {
    long long value = 0;
    amhx::runWithRetries(chunkCounterRule(), [&](int retryCount) {
        int error = 0;
        std::string errorText;
        value = drawUnderLock(log(), error, errorText);
        if (value > 0) return 0;
        log().debug("Failed to get next chunk ID. retryCount [%d]: %s", retryCount, errorText.c_str());
        return kDrawFailed;
    });
    return value;
}
