// The populator wrapper's control requests: each packs its operation's
// arguments into the populator arguments and launches the populator service
// with them; the job process computes nothing of its own. A launch whose task
// the launcher refuses ends the reader test, the completion check and the
// attempt end there; the population request and the coordinator's reader test
// attach all the same, and the attach decides.
#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandlerWrapper.h"

namespace {

using Args = RuderAdurare::SprellCopyPopulatorArgs;

enum RequestKind : long long { kPopulate = 0, kReaderTest = 1, kCompletionCheck = 2, kAttemptEnd = 3 };

}  // namespace

COxError AMChunkReplicateHandlerWrapper::sendControlRequest(int jobId, const ControlRequest& request,
                                                            std::initializer_list<Field> fields) {
    Args args;
    args.set(Args::kJobId, jobId);
    args.set(Args::kRequestKind, request.kind);
    args.set(Args::kInitArg3, m_initArg3);
    args.set(Args::kInitArg2, m_initArg2);
    args.set(Args::kOpType, m_opType);
    for (const auto& [field, value] : fields) args.set(field, value);
    return launchPopulator(args, request.onRefusal);
}

COxError AMChunkReplicateHandlerWrapper::submitODSRequestForPopulatorFromJM(int jobId, int initArg2, int initArg3,
                                                                            ZKOpType opType, CopyList copies) {
    Args args;
    args.set(Args::kJobId, jobId);
    *args.destCopies(true) = std::move(copies);
    args.set(Args::kRequestKind, kPopulate);
    args.set(Args::kInitArg3, initArg3);
    args.set(Args::kInitArg2, initArg2);
    args.set(Args::kOpType, opType);
    return launchPopulator(args, SubmitRefused::LetAttachDecide);
}

bool AMChunkReplicateHandlerWrapper::isNewStreamReaderPossible(int jobId) {
    return isNewStreamReaderPossible(jobId, false);
}

bool AMChunkReplicateHandlerWrapper::isNewStreamReaderPossible(int jobId, bool flag) {
    constexpr ControlRequest kRequest{kReaderTest, SubmitRefused::Fail};
    return !sendControlRequest(jobId, kRequest, {{Args::kReaderTestFlag, flag ? 1 : 0}}).IsError();
}

// The caller's status is left as it was, whatever the outcome. A job id that
// does not fit a job column names no job: no reader, and nothing is sent.
bool AMChunkReplicateHandlerWrapper::isNewStreamReaderPossibleForCoordinator(long long jobId, bool flag, int&,
                                                                             unsigned long long value) {
    constexpr ControlRequest kRequest{kReaderTest, SubmitRefused::LetAttachDecide};
    const auto job = amhx::column32(static_cast<uint64_t>(jobId));
    if (!job) {
        getDebugHandler()->DebugJob(logTag("isNewStreamReaderPossibleForCoordinator").c_str(), jobId,
                                    "Job id [%lld] names no job: no more readers", jobId);
        return false;
    }
    const long long low = static_cast<long long>(value & 0xFFFFFFFFu);
    return !sendControlRequest(*job, kRequest,
                               {{Args::kCoordinatorFlag, flag ? 1 : 0}, {Args::kFromCoordinator, 1},
                                {Args::kCoordinatorValue, low}})
                .IsError();
}

bool AMChunkReplicateHandlerWrapper::checkForJobCompletion(int& status, bool resetPartialChunks,
                                                           bool repopulateFirst) {
    constexpr ControlRequest kRequest{kCompletionCheck, SubmitRefused::Fail};
    if (sendControlRequest(m_jobId, kRequest,
                           {{Args::kResetPartialChunks, resetPartialChunks ? 1 : 0},
                            {Args::kRepopulateFirst, repopulateFirst ? 1 : 0}})
            .IsError())
        return false;
    status = m_jobStatus = 0;
    return true;
}

// A failed launch is only logged (by the launch); the attempt's end is
// recorded by the populator service, not here.
void AMChunkReplicateHandlerWrapper::updateOnAttemptEnd(ZKJobStatus attemptStatus, long) {
    constexpr ControlRequest kRequest{kAttemptEnd, SubmitRefused::Fail};
    sendControlRequest(m_jobId, kRequest, {{Args::kAttemptStatus, attemptStatus}});
}
