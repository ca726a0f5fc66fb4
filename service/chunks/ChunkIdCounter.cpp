// Chunk ids come from one counter row of the catalogue, drawn under a named
// lock that every process of the server shares, so that all of them hand out
// one sequence. The lock is held around the draw alone.
#include <string>

#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "service/chunks/ChunkIdLock.h"
#include "service/common/NBCounterDraw.h"

namespace {

constexpr const char* kChunkCounter = "Chunk_Counter";
constexpr int kDrawFailed = 1;  // an attempt's code when the counter gave no id

// Every failed draw is tried again: the attempts in all are the retry bound
// (at least one), so the further attempts are one fewer.
amhx::RetryRule chunkCounterRule() {
    return {{kDrawFailed}, [] { return amhx::getArchiveDBMaxRetryTimes() - 1; }, 0, 10'000, 5'000};
}

// The draw goes ahead also when the lock cannot be had: the counter's own
// write transaction keeps its values unique, the lock only queues the draws.
long long drawUnderLock(EvDebug& log, std::string& errorText) {
    return amhx::chunks::underChunkIdLock(
        [](long long count, std::string& whyFailed) {
            int error = 0;
            return amhx::common::nbCounterNextCounts(&error, kChunkCounter, count, &whyFailed);
        },
        [&](const std::string& whyNot) { log.debug("Cannot take the chunk id lock %s", whyNot.c_str()); }, errorText);
}

}  // namespace

long long ArchiveManagerHX::getNextChunkID() {
    long long value = 0;
    amhx::runWithRetries(chunkCounterRule(), [&](int retryCount) {
        std::string errorText;
        value = drawUnderLock(log(), errorText);
        if (value > 0) return 0;
        log().debug("Failed to get next chunk ID. retryCount [%d]: %s", retryCount, errorText.c_str());
        return kDrawFailed;
    });
    return value;
}
