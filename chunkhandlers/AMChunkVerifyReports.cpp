// Placeholder until this part of the verification handler is built: each
// operation logs that it is not built and fails.
#include "chunkhandlers/AMChunkVerifyHandler.h"
#include "platform/log/EvDebug.h"

namespace {
// Gives the report methods below their log line and their false result. It leaves the handler's
// error code alone, so a caller must go by the result and not by the code. The fixed tag and job
// id 0 mean the line names the operation but not the job.
bool notBuilt(AMChunkHandler& handler, const char* operation) {
    handler.getDebugHandler()->DebugJob("AMChunkVerifyHandler", 0, "%s is not built yet", operation);
    return false;
}
}  // namespace

// The request is not read and the response not filled; the three overloads log the same name, so
// the log does not tell which form of request came in.
bool AMChunkVerifyHandler::reportStatus(AM_ChunkHandler_ReportStatus110Req*, AM_ChunkHandler_ReportStatus110Resp*) {
    return notBuilt(*this, "reportStatus");
}

bool AMChunkVerifyHandler::reportStatus(AM_ChunkHandler_VolReportStatusReq*, AM_ChunkHandler_VolReportStatusResp*) {
    return notBuilt(*this, "reportStatus");
}

bool AMChunkVerifyHandler::reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq*, AM_ChunkHandler_ChunkReportPerReaderStatusResp*) {
    return notBuilt(*this, "reportStatus");
}

// Neither of the two long long totals is changed.
bool AMChunkVerifyHandler::handleSuccessReportStatus(unsigned long, AM_ChunkHandler_ChunkReportStatus*, AM_ChunkHandler_ChunkReportStatus*, long long&, long long&) {
    return notBuilt(*this, "handleSuccessReportStatus");
}

bool AMChunkVerifyHandler::handleFailReportStatus(unsigned long, unsigned long, AM_ChunkHandler_ChunkReportStatus*, AM_ChunkHandler_ChunkReportStatus*) {
    return notBuilt(*this, "handleFailReportStatus");
}

bool AMChunkVerifyHandler::handleReportStatus(unsigned long, AM_ChunkHandler_ChunkReportPerReaderStatus*, AM_ChunkHandler_ChunkReportPerReaderStatus*) {
    return notBuilt(*this, "handleReportStatus");
}
