// The entry points called from outside the handler's own flow: the populator
// service's start of a new attempt from the populator arguments, and the job
// manager's and the coordinator's question whether a further stream reader
// may start, which combines the reader check with the completion check.
#include <optional>

#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

// Status codes of the reader-check entry points.
enum ReaderStatus {
    kCleared = 0,
    kCompletionCheckFailed = 1,
    kNoMoreReaders = 2,
    kRetryLater = 3,
    kJobComplete = 4,
    kReaderPossible = 8
};


// The job a caller names, or nothing when its id does not fit a job column:
// such an id names no job, never the job of its low half, so it gets no reader.
std::optional<int> askedJob(long long jobId, EvDebug* log, const std::string& tag) {
    const auto job = amhx::column32(static_cast<uint64_t>(jobId));
    if (!job) log->DebugJob(tag.c_str(), jobId, "Job id [%lld] names no job: no more readers", jobId);
    return job;
}

}  // namespace

bool AMChunkReplicateHandler::initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs args) {
    using Args = RuderAdurare::SprellCopyPopulatorArgs;
    // A value too wide for its 32-bit field is refused, never taken as its low half.
    const auto fields = amhx::columns32(args.get(Args::kJobId), args.get(Args::kInitArg2), args.get(Args::kInitArg3),
                                        args.get(Args::kOpType));
    if (!fields) {
        getDebugHandler()->DebugJob("ARCHMANAGER", args.get(Args::kJobId),
                                    "failed when initializing job [%lld] from populator: a field does not fit",
                                    args.get(Args::kJobId));
        return false;
    }
    const auto [jobId, initArg2, initArg3, opType] = *fields;
    if (initialize(jobId, initArg2, initArg3, ZKOpType{opType}, true)) return true;
    getDebugHandler()->DebugJob("ARCHMANAGER", jobId, "failed when initializing job [%d]  from populator", jobId);
    return false;
}

bool AMChunkReplicateHandler::isNewStreamReaderPossibleForJM(long long jobId, bool resetPartialChunks, int& status) {
    const std::string tag = logTag("isNewStreamReaderPossibleForJM");
    EvDebug* log = getDebugHandler();
    log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId,
                     "isNewStreamReaderPossible() called with resetPartialChunks[%s]",
                     resetPartialChunks ? "TRUE" : "FALSE");
    const auto job = askedJob(jobId, log, tag);
    if (!job) {
        status = kNoMoreReaders;
        return false;
    }
    status = kCleared;
    if (!resetPartialChunks) {
        if (!isNewStreamReaderPossible(*job)) {
            status = kNoMoreReaders;
            log->DebugJob(tag.c_str(), jobId, "isNewStreamReaderPossible() returned no more readers");
            return false;
        }
        status = kReaderPossible;
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "isNewStreamReaderPossible() returned true");
        return true;
    }
    if (!checkForJobCompletion(status, true, true)) {
        log->DebugJob(tag.c_str(), jobId, "checkForJobCompletion() failed");
        status = kCompletionCheckFailed;
        return false;
    }
    log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "checkForJobCompletion() returned errorCode[%d]", status);
    if (status == kRetryLater) {
        if (!isNewStreamReaderPossible(*job)) {
            log->DebugJob(tag.c_str(), jobId, "isNewStreamReaderPossible() returned no more readers. Need to retry");
            return true;
        }
        status = kReaderPossible;
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "isNewStreamReaderPossible() returned true");
    } else if (status == kJobComplete) {
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "checkForJobCompletion()  returned job success");
    }
    return true;
}

bool AMChunkReplicateHandler::isNewStreamReaderPossibleForCoordinator(long long jobId, bool doCompletionCheck,
                                                                      int& status, unsigned long long) {
    const std::string tag = logTag("isNewStreamReaderPossibleForCoordinator");
    EvDebug* log = getDebugHandler();
    const auto job = askedJob(jobId, log, tag);
    if (!job) {
        status = kNoMoreReaders;
        return false;
    }
    if (isNewStreamReaderPossible(*job)) return true;
    if (!doCompletionCheck) {
        status = kNoMoreReaders;
        log->DebugJob(tag.c_str(), jobId, "isNewStreamReaderPossible() returned no more readers");
        return false;
    }
    if (!checkForJobCompletion(status, false, true)) {
        log->DebugJob(tag.c_str(), jobId, "checkForJobCompletion() failed");
        status = kCompletionCheckFailed;
        return false;
    }
    if (status == kRetryLater) {
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "checkForJobCompletion() errorCode[%d]", status);
        if (isNewStreamReaderPossible(*job)) {
            status = kCleared;
            return true;
        }
        log->DebugJob(tag.c_str(), jobId, "retry isNewStreamReaderPossible() returned no more readers");
        return false;
    }
    if (status == kJobComplete) {
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "checkForJobCompletion()  returned job success");
        return true;
    }
    log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "checkForJobCompletion()  returned errorCode[%d]", status);
    return false;
}
