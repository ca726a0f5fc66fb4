/*
 * Gives tests a concrete handler whose inner state they can set before a call and read after it.
 * Control runs from the test into a base method and from there into an override here, which gives
 * a fixed answer or one steered by the public flags. For initialize that override is
 * getJobParameters: it records the call, lets the base do the real reading, and then allows
 * parametersResult to turn the answer into false.
 */
#pragma once
// A chunk handler of the tests' own: the base with the operations it leaves to
// a derived handler answering plainly, its protected state in reach, and its
// getJobParameters counted, so that a test sees the base reach the derived
// version through the table.
#include <map>
#include <string>

#include "chunkhandlers/base/AMChunkHandler.h"

namespace zk::test {

// The using-declarations for methods do more than widen access: an override declared here would
// otherwise hide the base's other overloads of that name, such as the two-argument
// isNewStreamReaderPossible.
class TestChunkHandler : public AMChunkHandler {
public:
    using AMChunkHandler::answerChunkReport;
    using AMChunkHandler::FailedCopyIds;
    using AMChunkHandler::getJobProgress;
    using AMChunkHandler::isNewStreamReaderPossible;
    using AMChunkHandler::recordFailedChunk;
    using AMChunkHandler::reportStatus;
    using AMChunkHandler::takeWorkJobStatus;
    using AMChunkHandler::WorkJobStatusAnswer;

    using AMChunkHandler::m_archCopyId;
    using AMChunkHandler::m_archGroupId;
    using AMChunkHandler::m_baseInitialized;
    using AMChunkHandler::m_chunksInserted;
    using AMChunkHandler::m_debugHandler;
    using AMChunkHandler::m_event;
    using AMChunkHandler::m_guiSequenceNumber;
    using AMChunkHandler::m_initArg2;
    using AMChunkHandler::m_initArg3;
    using AMChunkHandler::m_jobId;
    using AMChunkHandler::m_maxConcurrentThreads;
    using AMChunkHandler::m_messageContainer;
    using AMChunkHandler::m_minSegmentGB;
    using AMChunkHandler::m_moreBatchesToPopulate;
    using AMChunkHandler::m_opType;
    using AMChunkHandler::m_populatorArgs;
    using AMChunkHandler::m_quadrelId;
    using AMChunkHandler::m_queryTimeout;

    // The base call stands left of the &&, so the parameters are read and stored even when
    // parametersResult is false. The call is recorded first, whatever the outcome.
    bool getJobParameters(int jobId) override {
        ++parameterReads;
        lastParameterJob = jobId;
        return AMChunkHandler::getJobParameters(jobId) && parametersResult;
    }

    bool isNewStreamReaderPossible(int) override { return readerPossible; }
    bool getAllocatedResources(int, std::map<int, AMStreamReaderInfo>&) override { return false; }
    bool getSourceMediaAgentListByJob(int, int, std::map<int, std::string>&) override { return false; }
    bool getDestinationMediaAgentListByJob(int, int, std::map<int, std::string>&) override { return false; }
    int getJobStatus() override { return 0; }
    bool getJobProgress(int, int, long long&, long long&, long long&) override { return false; }
    bool getAllocatedResourcesForMA(int, std::map<int, AMStreamReaderInfo>&) override { return false; }
    bool getNextChunks(int, int, int, int, AMStreamReaderInfo&) override { return false; }
    bool reportStatus(AM_ChunkHandler_ReportStatus110Req*, AM_ChunkHandler_ReportStatus110Resp*) override {
        return false;
    }
    bool reportStatus(AM_ChunkHandler_VolReportStatusReq*, AM_ChunkHandler_VolReportStatusResp*) override {
        return false;
    }
    bool reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq*,
                      AM_ChunkHandler_ChunkReportPerReaderStatusResp*) override {
        return false;
    }
    bool isReaderAvailableForReservation(int) override { return false; }
    bool createNewReaders(int, int, bool) override { return false; }

    // The defaults let a handler succeed; a test switches a flag off to see the base pass on a
    // refusal.
    bool readerPossible = true;
    bool parametersResult = true;
    int parameterReads = 0;
    int lastParameterJob = 0;
};

}  // namespace zk::test
