#pragma once
// The verification handler's status reports under test: the verification
// fixture with a reader (3) of the job on the primary copy, its source media
// agent (8), the medium, library and mount path of volume 500, chunks 300 to
// 302 there, the central server's name, and retry pauses recorded instead of
// slept. Requests are built with their arrays kept alive; responses are freed
// with them.
#include <cstring>
#include <string>
#include <vector>

#include "platform/jobs/ZKArchCheckClient.h"
#include "platform/mm/CSIDBClientApi.h"
#include "tests/chunkhandlers/ChunkReportRequest.h"
#include "tests/chunkhandlers/VerifyFixture.h"

namespace verifyreportstest {

using namespace verifytest;

constexpr int kReader = 3;
constexpr int kStore = 7;
constexpr uint32_t kDatabaseError = 0x10000002;
constexpr int kDatabaseMessage = 0x0D00003F;

using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;
using ChunkReport = AM_ChunkHandler_ChunkReportStatus;
using ReaderReport = AM_ChunkHandler_ChunkReportPerReaderStatus;

class ReportsHandler : public AMChunkVerifyHandler {
public:
    int messageId() const { return m_messageContainer.GetMessageID(); }
    void setMessageId(int id) { m_messageContainer.SetMessageID(id, true); }
    EvMessageContainer& pendingReasonMessage() { return m_messageContainer; }
};

// The reporting side: a copy, its stream (copy + 1), context (copy + 2),
// fifth number (copy + 3) and status (copy + 4); failure values and an error text.
inline CopyReport side(uint64_t copyId = kPrimary, uint64_t skippedReason = 0, uint64_t errorCode = 0,
                       const char* text = "") {
    CopyReport report;
    report.copyId = copyId;
    report.streamNum = copyId + 1;
    report.thirdNumber = copyId + 2;
    report.fifthNumber = copyId + 3;
    report.status = static_cast<uint32_t>(copyId + 4);
    report.failureValue1 = skippedReason;
    report.failureValue2 = errorCode;
    std::strcpy(report.errorString, text);
    return report;
}

// A chunk report of reader 3 for the verification job, with -5 for the archive-check accounting.
struct ChunkReportMsg : chunkreporttest::ChunkReportRequest {
    ChunkReportMsg& entry(uint64_t chunkId, uint64_t type, std::vector<CopyReport> reports = {side()}) {
        ChunkReportRequest::entry(chunkId, type, std::move(reports));
        return *this;
    }
    // A dedup-store progress entry: store, phase, orphan-chunk listing flags, kind bits.
    ChunkReportMsg& storeProgress(int store, int phase, int oclFlags, int kindBits) {
        entry(0, 8);  // the report type of a dedup-store update
        entries.back().status = static_cast<uint32_t>(store);
        entries.back().updateKind = phase;
        entries.back().updateFlags = static_cast<uint64_t>(oclFlags);
        entries.back().chunkQuadrelId = static_cast<uint64_t>(kindBits);
        return *this;
    }
    AM_ChunkHandler_ReportStatus110Req* make(uint64_t flags = 0) {
        request.value = -5;
        return ChunkReportRequest::make(kVerifyJob, 31, kReader, flags);
    }
};

// One chunk of a reader's chunk list.
inline ChunkReportEntry chunkEntry(int64_t chunkId, int64_t errorCode = 0, uint64_t skippedReason = 0,
                                   const char* text = "") {
    ChunkReportEntry e;
    e.chunkId = chunkId;
    e.chunkQuadrelId = 2;
    e.unCompBytesSize = chunkId * 10;
    e.skippedReason = skippedReason;
    e.errorCode = errorCode;
    std::strcpy(e.errorString, text);
    return e;
}

// A per-reader chunk report: one reader entry per chunk list.
struct ReaderReportMsg {
    std::vector<std::vector<ChunkReportEntry>> lists;
    std::vector<ReaderReport> entries;
    AM_ChunkHandler_ChunkReportPerReaderStatusReq request;
    AM_ChunkHandler_ChunkReportPerReaderStatusResp response;

    ReaderReportMsg& reader(uint64_t readerId, std::vector<ChunkReportEntry> chunks, const char* text = "") {
        lists.push_back(std::move(chunks));
        ReaderReport e;
        e.streamReaderId = readerId;
        e.spareWord = 44;
        e.copyReport = side(kPrimary, 0, 0, text);
        e.status = 99;
        entries.push_back(e);
        return *this;
    }
    AM_ChunkHandler_ChunkReportPerReaderStatusReq* make() {
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].chunkCount = static_cast<uint32_t>(lists[i].size());
            entries[i].chunkEntries = lists[i].empty() ? nullptr : lists[i].data();
        }
        request.jobId = kVerifyJob;
        request.opType = 31;
        request.entryCount = static_cast<uint32_t>(entries.size());
        request.entries = entries.data();
        return &request;
    }
    const CopyReport& answer(size_t i) const { return response.entries[i].copyReport; }
    ~ReaderReportMsg() { releaseReportEntries(response); }
};

class VerifyReportsTest : public VerifyTest {
protected:
    VerifyReportsTest() {
        zk::seams::setSleeper([this](uint64_t ms) { slept.push_back(ms); });
        zk::seams::setRandom([] { return 7777u; });  // pauses of 10 000 + 2 777 ms
        zk::settings::set("Platform", "HOST_NAME", "cs1");
        ZKArchCheckClient::reset();
        CSIDBClientApi::reset();
        verifyJob();
        exec("INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (60, 'BC60', 5)");
        exec("UPDATE MMVolume SET MediaId = 60 WHERE VolumeId = 500");
        exec("INSERT INTO MMMediaLocation (MediaId, LibraryId, MountPathId) VALUES (60, 40, 44)");
        exec("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (40, 'lib40')");
        exec("INSERT INTO MMMountPath (MountPathId, MountPathName) VALUES (44, '/mnt/p44')");
        exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (300, 2, 500), (301, 2, 500), (302, 2, 500)");
        exec("INSERT INTO APP_Client (id, name) VALUES (8, 'ma-src')");
        exec(
            "INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, SrcCopyId, DestCopyId, SrcMAId, Status) "
            "VALUES (950, 3, 10, 0, 8, 2)");
    }
    ~VerifyReportsTest() override {
        zk::settings::erase("Platform", "HOST_NAME");
        zk::settings::erase("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES");
        ZKArchCheckClient::reset();
        CSIDBClientApi::reset();
    }

    // A work row of the job: a piece of an archive file of a backup in a chunk of the primary copy.
    void work(long long chunk, int archFile, int backupJob, int status, int reader, long long logical = 0,
              long long physical = 0) {
        exec(
            "INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, "
            "QuadrelId, BackupJobId, ArchGroupId, LogicalSize, PhysicalSize, Status, streamReaderID) VALUES (950, "
            "10, " +
            std::to_string(chunk) + ", 2, " + std::to_string(archFile) + ", 2, " + std::to_string(backupJob) + ", 1, " +
            std::to_string(logical) + ", " + std::to_string(physical) + ", " + std::to_string(status) + ", " +
            std::to_string(reader) + ")");
    }
    // "status/error code/skipped reason/reader" of a chunk's work rows (the largest of each).
    std::string rowsOf(long long chunk) const {
        const std::string where = " FROM archChunkToVerify2 WHERE ArchChunkId = " + std::to_string(chunk);
        std::string out;
        for (const char* column : {"Status", "ErrorCode", "SkippedReason", "streamReaderID"})
            out += (out.empty() ? "" : "/") +
                   std::to_string(catalog.scalar(std::string("SELECT MAX(") + column + ")" + where));
        return out;
    }
    static void retryBound(int bound) {
        zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", std::to_string(bound));
    }
    bool logged(const std::string& text) const { return capture.contains(text); }
    long long pendingCause() const { return catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 950"); }

    std::vector<uint64_t> slept;
    ReportsHandler reports;
};

}  // namespace verifyreportstest
