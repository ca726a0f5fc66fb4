// The running side of a replication job (stream readers, next chunks, status
// reports, completion, attempt end, progress and media-agent lists) is not
// built yet: each operation logs that and fails, so that no caller takes it
// for work done.
#include "chunkhandlers/AMChunkReplicateHandler.h"

// Shared failure path of the handler's unbuilt operations. Returning false lets a bool method log,
// set the error code and fail in one statement. The operation text serves twice, in the log tag
// and in the message: "getNextChunks" gives "getNextChunks is not built yet".
bool AMChunkReplicateHandler::notBuilt(const char* operation) {
    getDebugHandler()->DebugJob(logTag(operation).c_str(), m_jobId, "%s is not built yet", operation);
    // Replaces whatever code the handler held, so a caller that reads the code after the false
    // does not find a stale one, such as 0 from an earlier success.
    setErrorCode(kDatabaseErrorCode);
    return false;
}

// The false is dropped because the method is void; a caller can notice the failure through the
// error code.
void AMChunkReplicateHandler::updateOnAttemptEnd(ZKJobStatus, long) { notBuilt("updateOnAttemptEnd"); }

// The int reference is not written, and false means the check failed, not that the job still has
// work.
bool AMChunkReplicateHandler::checkForJobCompletion(int&, bool, bool) {
    return notBuilt("checkForJobCompletion");
}

bool AMChunkReplicateHandler::isNewStreamReaderPossible(int) {
    return notBuilt("isNewStreamReaderPossible");
}

bool AMChunkReplicateHandler::getAllocatedResources(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt("getAllocatedResources");
}

// The map is neither cleared nor filled, so an empty one after this call does not mean the job has
// no media agents.
bool AMChunkReplicateHandler::getSourceMediaAgentListByJob(int, int, std::map<int, std::string>&) {
    return notBuilt("getSourceMediaAgentListByJob");
}

bool AMChunkReplicateHandler::getDestinationMediaAgentListByJob(int, int, std::map<int, std::string>&) {
    return notBuilt("getDestinationMediaAgentListByJob");
}

// The three counters keep the caller's values; they are progress figures only after a true result.
bool AMChunkReplicateHandler::getJobProgress(int, int, long long&, long long&, long long&) {
    return notBuilt("getJobProgress");
}

bool AMChunkReplicateHandler::getJobProgress(int, int, long long&, long long&, long long&, std::string&) {
    return notBuilt("getJobProgress");
}

bool AMChunkReplicateHandler::getAllocatedResourcesForMA(int, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt("getAllocatedResourcesForMA");
}

// The reader record is left untouched, including any chunks it already holds.
bool AMChunkReplicateHandler::getNextChunks(int, int, int, int, AMStreamReaderInfo&) {
    return notBuilt("getNextChunks");
}

bool AMChunkReplicateHandler::reportStatus(AM_ChunkHandler_ReportStatus110Req*, AM_ChunkHandler_ReportStatus110Resp*) {
    return notBuilt("reportStatus");
}

bool AMChunkReplicateHandler::reportStatus(AM_ChunkHandler_VolReportStatusReq*, AM_ChunkHandler_VolReportStatusResp*) {
    return notBuilt("reportStatus");
}

bool AMChunkReplicateHandler::reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq*,
                                           AM_ChunkHandler_ChunkReportPerReaderStatusResp*) {
    return notBuilt("reportStatus");
}

bool AMChunkReplicateHandler::isReaderAvailableForReservation(int) {
    return notBuilt("isReaderAvailableForReservation");
}

bool AMChunkReplicateHandler::createNewReaders(int, int, bool) {
    return notBuilt("createNewReaders");
}

bool AMChunkReplicateHandler::getStreamReaderInfo(int, int, int, int, int, bool, std::map<int, AMStreamReaderInfo>&) {
    return notBuilt("getStreamReaderInfo");
}

bool AMChunkReplicateHandler::removeUnreservedReaders(int, std::vector<int>*) {
    return notBuilt("removeUnreservedReaders");
}
