/*
 * Keeps the waiting-stream reports made to the job manager in a process-wide list.
 * updateWaitingStream() appends, waitingStreams() returns the list and resetWaitingStreams()
 * empties it, each under the same mutex, so threads may report at once.
 */
#include <mutex>

#include "platform/jobs/WaitingStreams.h"
#include "platform/jobs/ZKManageDBForJM.h"

namespace {

struct JobManagerStreams {
    std::mutex lock;
    std::vector<zk::jobs::WaitingStream> record;
};

JobManagerStreams& jobManagerStreams() {
    static JobManagerStreams streams;
    return streams;
}

}  // namespace

int ZKManageDBForJM::updateWaitingStream(long long jobId, int jobType, int archGroupId, int srcCopyId, int srcStream,
                                         int srcRCId, const std::string& text, long long totalData, int destCopyId,
                                         int destStream, int destRCId, std::list<EvMessageContainer>* messages,
                                         int quadrelId) {
    JobManagerStreams& streams = jobManagerStreams();
    std::lock_guard<std::mutex> hold(streams.lock);
    // Values are filled in by position, so their order must match the fields of WaitingStream. Of
    // messages only its presence is kept.
    streams.record.push_back({jobId, jobType, archGroupId, srcCopyId, srcStream, srcRCId, text, totalData, destCopyId,
                              destStream, destRCId, messages != nullptr, quadrelId});
    return 0;
}

namespace zk::jobs {

std::vector<WaitingStream> waitingStreams() {
    JobManagerStreams& streams = jobManagerStreams();
    std::lock_guard<std::mutex> hold(streams.lock);
    // The copy is made while the lock is held, so the caller can walk it while other threads go on
    // reporting.
    return streams.record;
}

void resetWaitingStreams() {
    JobManagerStreams& streams = jobManagerStreams();
    std::lock_guard<std::mutex> hold(streams.lock);
    streams.record.clear();
}

}  // namespace zk::jobs
