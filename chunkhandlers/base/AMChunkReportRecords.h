#pragma once
// The report records that the job-side controller hands to a chunk handler's
// reportStatus and the responses the handler fills. Constructors zero every
// number, pointer and text. The entry arrays of a response are made by the
// handler with array new and belong to the caller, who frees them with
// releaseReportEntries (and nothing else).
#include <cstdint>

#include "frame/records/Status.h"

// One copy and stream of a chunk report.
struct AM_ChunkHandler_CopyStreamReport110Msg {
    uint64_t copyId;
    uint64_t streamNum;
    uint64_t thirdNumber;  // carried from request to response
    uint64_t status;       // response: 0 or the error code of the handling
    uint64_t fifthNumber;  // carried from request to response
    uint64_t failureValue1;  // not 0: a failure on this side
    uint64_t failureValue2;  // not 0: a failure on this side
    char errorString[2048];
    char barcode[256];
    char libraryName[513];
    uint32_t mediaTypeId;
    char mountPathName[1024];
    char policyName[577];
    char copyName[257];
    char mediaAgentName[1021];
    char jobIdString[1024];

    AM_ChunkHandler_CopyStreamReport110Msg();
};

// One chunk of a reader's report, or the handler's answer for it.
struct AM_ChunkHandler_ChunkReportStatus {
    static constexpr uint64_t kSuccess = 0;
    static constexpr uint64_t kFailure = amhx::kStatusFailed;
    static constexpr uint64_t kFailureOther = 6;
    static constexpr uint64_t kUpdate = 8;

    uint64_t chunkId;
    uint64_t chunkQuadrelId;
    uint64_t reportType;
    uint32_t status;  // response: the result; verification update request: the dedup store id
    uint32_t copyReportCount;
    // Request: report 0 the source side, 1 and on the destinations; response: one per destination.
    AM_ChunkHandler_CopyStreamReport110Msg* copyReports;
    int32_t updateKind;
    uint64_t updateFlags;
    uint64_t spareWord;

    AM_ChunkHandler_ChunkReportStatus();
};

// One chunk of a volume or per-reader chunk list.
struct ChunkReportEntry {
    int64_t chunkId;
    uint64_t chunkQuadrelId;
    uint64_t spareWords[2];
    int64_t unCompBytesSize;
    uint64_t skippedReason;
    int64_t errorCode;
    char errorString[2048];

    ChunkReportEntry();
};

// One volume range of a dedup-database recovery reader's report.
struct VolumeReportEntry {
    uint64_t volumeId;
    int64_t minChunkId;
    int64_t maxChunkId;
    int64_t fourthNumber;
    uint64_t chunkQuadrelId;
    uint64_t spareWords[3];
    uint32_t chunkCount;
    ChunkReportEntry* chunkReports;
    uint64_t trailingWords[3];

    VolumeReportEntry();
};

// One reader's report of a dedup-database recovery job.
struct AM_ChunkHandler_VolReportPerReaderStatus {
    uint64_t streamReaderId;
    uint64_t spareWord;
    uint32_t status;  // 0, or 0x10000002 when the report procedure failed
    AM_ChunkHandler_CopyStreamReport110Msg copyReport;
    uint32_t volumeCount;
    VolumeReportEntry* volumeEntries;
    uint64_t trailingWords[3];

    AM_ChunkHandler_VolReportPerReaderStatus();
};

// One reader's chunk report of a verification job.
struct AM_ChunkHandler_ChunkReportPerReaderStatus {
    uint64_t streamReaderId;
    uint64_t spareWord;
    uint32_t status;
    AM_ChunkHandler_CopyStreamReport110Msg copyReport;
    uint32_t chunkCount;
    ChunkReportEntry* chunkEntries;
    uint64_t trailingWords[3];

    AM_ChunkHandler_ChunkReportPerReaderStatus();
};

struct AM_ChunkHandler_ReportStatus110Req {
    uint64_t jobId = 0;
    uint64_t opType = 0;  // logged only
    uint64_t streamReaderId = 0;
    int32_t value = 0;  // read by the verification handler only
    uint32_t entryCount = 0;
    AM_ChunkHandler_ChunkReportStatus* entries = nullptr;
    uint64_t flags = 0;
};

struct AM_ChunkHandler_ReportStatus110Resp {
    uint64_t jobId = 0;
    uint64_t streamReaderId = 0;
    uint32_t entryCount = 0;
    AM_ChunkHandler_ChunkReportStatus* entries = nullptr;  // made by the handler
    uint64_t error = 0;
};

struct AM_ChunkHandler_VolReportStatusReq {
    uint64_t jobId = 0;
    uint64_t opType = 0;  // logged only
    uint32_t entryCount = 0;
    AM_ChunkHandler_VolReportPerReaderStatus* entries = nullptr;
};

struct AM_ChunkHandler_VolReportStatusResp {
    uint64_t jobId = 0;
    uint32_t entryCount = 0;
    AM_ChunkHandler_VolReportPerReaderStatus* entries = nullptr;  // made by the handler
};

struct AM_ChunkHandler_ChunkReportPerReaderStatusReq {
    uint64_t jobId = 0;
    uint64_t opType = 0;  // logged only
    uint32_t entryCount = 0;
    AM_ChunkHandler_ChunkReportPerReaderStatus* entries = nullptr;
};

struct AM_ChunkHandler_ChunkReportPerReaderStatusResp {
    uint64_t jobId = 0;
    uint32_t entryCount = 0;
    AM_ChunkHandler_ChunkReportPerReaderStatus* entries = nullptr;  // made by the handler
};

// Frees the entry array a handler made into a response (for chunk reports
// also each entry's copy reports) and leaves the response empty. The volume
// and chunk lists inside reader entries are the request's, never the
// response's. Safe on an empty response.
void releaseReportEntries(AM_ChunkHandler_ReportStatus110Resp& response);
void releaseReportEntries(AM_ChunkHandler_VolReportStatusResp& response);
void releaseReportEntries(AM_ChunkHandler_ChunkReportPerReaderStatusResp& response);
