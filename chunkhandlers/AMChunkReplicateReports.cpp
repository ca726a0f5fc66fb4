// Status reports of stream readers, the completion check and the attempt end.
#include "chunkhandlers/AMChunkReplicateHandler.h"

// The response is not written, so the caller has the false result and the error code to go by. All
// three overloads log the same name.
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

// With no result to return, the failure shows in the log and in the error code that notBuilt sets.
void AMChunkReplicateHandler::updateOnAttemptEnd(ZKJobStatus, long) { notBuilt("updateOnAttemptEnd"); }

bool AMChunkReplicateHandler::checkForJobCompletion(int&, bool, bool) {
    return notBuilt("checkForJobCompletion");
}
