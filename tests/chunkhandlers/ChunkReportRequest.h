#pragma once
// A stream reader's chunk report as the handlers' tests build it: entries
// with their copy reports, kept alive with the request that points into
// them; the response a handler fills is freed with it.
#include <cstdint>
#include <vector>

#include "chunkhandlers/base/AMChunkReportRecords.h"

namespace chunkreporttest {

struct ChunkReportRequest {
    using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;
    using ChunkReport = AM_ChunkHandler_ChunkReportStatus;

    std::vector<std::vector<CopyReport>> sides;
    std::vector<ChunkReport> entries;
    AM_ChunkHandler_ReportStatus110Req request;
    AM_ChunkHandler_ReportStatus110Resp response;

    ChunkReportRequest() = default;
    ChunkReportRequest(const ChunkReportRequest&) = delete;
    ChunkReportRequest& operator=(const ChunkReportRequest&) = delete;
    ~ChunkReportRequest() { releaseReportEntries(response); }

    // Adds a chunk of deployment 2 with its copy reports (none: a null array).
    ChunkReportRequest& entry(uint64_t chunkId, uint64_t type, std::vector<CopyReport> reports) {
        sides.push_back(std::move(reports));
        ChunkReport e;
        e.chunkId = chunkId;
        e.chunkQuadrelId = 2;
        e.reportType = type;
        entries.push_back(e);
        return *this;
    }
    // The request of a job's reader over the entries added so far.
    AM_ChunkHandler_ReportStatus110Req* make(uint64_t jobId, uint64_t opType, uint64_t readerId, uint64_t flags) {
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].copyReportCount = static_cast<uint32_t>(sides[i].size());
            entries[i].copyReports = sides[i].empty() ? nullptr : sides[i].data();
        }
        request.jobId = jobId;
        request.opType = opType;
        request.streamReaderId = readerId;
        request.entryCount = static_cast<uint32_t>(entries.size());
        request.entries = entries.data();
        request.flags = flags;
        return &request;
    }
    const ChunkReport& answer(size_t entry) const { return response.entries[entry]; }
    const CopyReport& answer(size_t entry, size_t report) const { return response.entries[entry].copyReports[report]; }
};

}  // namespace chunkreporttest
