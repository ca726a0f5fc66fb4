// The entry points called from outside the handler's own flow: the populator
// service's start of a new attempt from the populator arguments, and the job
// manager's and the coordinator's question whether a further stream reader
// may start, which combines the reader check with the completion check.
#include "chunkhandlers/AMChunkReplicateHandler.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

// Status codes of the reader-check entry points.
enum ReaderStatus {
    // The first value means that nothing is reported. Both entry points set it, the coordinator's
    // only after a successful retry.
    kCleared = 0,
    kCompletionCheckFailed = 1,
    kNoMoreReaders = 2,
    // This value and kJobComplete are compared with what checkForJobCompletion writes into status,
    // so they must stay equal to the numbers it uses.
    kRetryLater = 3,
    kJobComplete = 4,
    // Set for the job manager only. The coordinator learns that a reader is possible from a true
    // answer without kJobComplete.
    kReaderPossible = 8
};

// The low 32 bits of a 64-bit number.
int low32(long long value) { return static_cast<int>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu); }

}  // namespace

// Unpacks the populator's 64-bit arguments into the ints that initialize takes. Only the low
// halves are kept: 4294967301, which is 2^32 + 5, becomes 5.
bool AMChunkReplicateHandler::initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs args) {
    using Args = RuderAdurare::SprellCopyPopulatorArgs;
    const int opType = low32(args.get(Args::kOpType));
    const int initArg3 = low32(args.get(Args::kInitArg3));
    const int initArg2 = low32(args.get(Args::kInitArg2));
    const int jobId = low32(args.get(Args::kJobId));
    if (initialize(jobId, initArg2, initArg3, ZKOpType{opType}, true)) return true;
    getDebugHandler()->DebugJob("ARCHMANAGER", jobId, "failed when initializing job [%d]  from populator", jobId);
    return false;
}

// Without a reset the answer is just the reader check. With one, the completion check runs first
// and true means only that the check worked, so the caller must read status to learn whether a
// reader may start.
bool AMChunkReplicateHandler::isNewStreamReaderPossibleForJM(long long jobId, bool resetPartialChunks, int& status) {
    const std::string tag = logTag("isNewStreamReaderPossibleForJM");
    EvDebug* log = getDebugHandler();
    log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId,
                     "isNewStreamReaderPossible() called with resetPartialChunks[%s]",
                     resetPartialChunks ? "TRUE" : "FALSE");
    status = kCleared;
    if (!resetPartialChunks) {
        if (!isNewStreamReaderPossible(low32(jobId))) {
            status = kNoMoreReaders;
            log->DebugJob(tag.c_str(), jobId, "isNewStreamReaderPossible() returned no more readers");
            return false;
        }
        status = kReaderPossible;
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "isNewStreamReaderPossible() returned true");
        return true;
    }
    // The check writes into status itself, so on failure its value is overwritten with
    // kCompletionCheckFailed.
    if (!checkForJobCompletion(status, true, true)) {
        log->DebugJob(tag.c_str(), jobId, "checkForJobCompletion() failed");
        status = kCompletionCheckFailed;
        return false;
    }
    log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "checkForJobCompletion() returned errorCode[%d]", status);
    // The completion check may have renewed the work, so readers are asked for after it. If there
    // is still none, status stays 3 and the answer is true, which tells the job manager to come
    // back later rather than that the job failed.
    if (status == kRetryLater) {
        if (!isNewStreamReaderPossible(low32(jobId))) {
            log->DebugJob(tag.c_str(), jobId, "isNewStreamReaderPossible() returned no more readers. Need to retry");
            return true;
        }
        status = kReaderPossible;
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "isNewStreamReaderPossible() returned true");
    } else if (status == kJobComplete) {
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "checkForJobCompletion()  returned job success");
    }
    // Any other status of the completion check also reaches the caller unchanged, with true.
    return true;
}

// Asks for a reader first and turns to the completion check only when there is none and the caller
// wants it. True means that a reader may start or, with status 4, that the job is complete.
bool AMChunkReplicateHandler::isNewStreamReaderPossibleForCoordinator(long long jobId, bool doCompletionCheck,
                                                                      int& status, unsigned long long) {
    const std::string tag = logTag("isNewStreamReaderPossibleForCoordinator");
    EvDebug* log = getDebugHandler();
    // Status is not written on this path, so the caller should clear it before the call; an old 4
    // would read as a complete job.
    if (isNewStreamReaderPossible(low32(jobId))) return true;
    if (!doCompletionCheck) {
        status = kNoMoreReaders;
        log->DebugJob(tag.c_str(), jobId, "isNewStreamReaderPossible() returned no more readers");
        return false;
    }
    // The second argument is false here, where the job manager's question passes true; both pass
    // true as the third.
    if (!checkForJobCompletion(status, false, true)) {
        log->DebugJob(tag.c_str(), jobId, "checkForJobCompletion() failed");
        status = kCompletionCheckFailed;
        return false;
    }
    // One retry only. If it finds a reader, the 3 is cleared so that it does not go out with a
    // true answer; if not, 3 stays and goes out with false, the reverse of the job manager's true
    // for the same case.
    if (status == kRetryLater) {
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId, "checkForJobCompletion() errorCode[%d]", status);
        if (isNewStreamReaderPossible(low32(jobId))) {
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
