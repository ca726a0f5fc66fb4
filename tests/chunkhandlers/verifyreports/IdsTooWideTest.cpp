// Reports of a verification job's readers that name a job, chunk, copy or
// reader by an id too wide for its column: they name no chunk to verify or
// record, never the chunk, copy or reader of the id's low half.
#include "tests/chunkhandlers/verifyreports/VerifyReportsKit.h"

namespace verifyreportstest {
namespace {

constexpr uint64_t kHigh = 1ull << 32;

// Chunk 300 of deployment 2 on copy 10, waiting for reader 3 of job 950.
class IdsTooWideTest : public VerifyReportsTest {
protected:
    IdsTooWideTest() {
        work(300, 1000, 77, 1, kReader, 100, 50);
        work(301, 1000, 77, 1, kReader, 400, 70);
    }
};

TEST_F(IdsTooWideTest, ChunkReportsVerifyAndRecordNothing) {
    const struct {
        const char* what;
        uint64_t type, job, reader, chunkQuadrel, copy;
    } cases[] = {
        {"verified, the job", ChunkReport::kSuccess, kVerifyJob + kHigh, kReader, 2, kPrimary},
        {"verified, the chunk's deployment", ChunkReport::kSuccess, kVerifyJob, kReader, 2 + kHigh, kPrimary},
        {"verified, the copy", ChunkReport::kSuccess, kVerifyJob, kReader, 2, kPrimary + kHigh},
        {"failed, the job", ChunkReport::kFailure, kVerifyJob + kHigh, kReader, 2, kPrimary},
        {"failed, the chunk's deployment", ChunkReport::kFailure, kVerifyJob, kReader, 2 + kHigh, kPrimary},
        {"failed, the copy", ChunkReport::kFailure, kVerifyJob, kReader, 2, kPrimary + kHigh},
        {"failed, the reader", ChunkReport::kFailure, kVerifyJob, kReader + kHigh, 2, kPrimary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkReportMsg report;
        report.entry(300, c.type, {side(c.copy, 0, c.type == ChunkReport::kFailure ? 30032 : 0)});
        report.entries.back().chunkQuadrelId = c.chunkQuadrel;
        reports.reportStatus(report.ChunkReportRequest::make(c.job, 31, c.reader, 0), &report.response);
        EXPECT_EQ(rowsOf(300), "1/0/0/3");
        if (report.response.entryCount == 1) {
            EXPECT_STREQ(report.answer(0, 0).barcode, "");
            // The answer names the job and reader the report named, whole.
            EXPECT_EQ(report.response.jobId, c.job);
            EXPECT_EQ(report.response.streamReaderId, c.reader);
        }
        EXPECT_TRUE(ZKArchCheckClient::told().empty());
    }

    // The accounting is kept for the report's first copy: too wide, nothing is
    // accounted, never for copy 10, though chunk 301 was verified.
    ChunkReportMsg mixed;
    mixed.entry(300, ChunkReport::kSuccess, {side(kPrimary + kHigh)}).entry(301, ChunkReport::kSuccess);
    ASSERT_TRUE(reports.reportStatus(mixed.make(), &mixed.response));
    EXPECT_EQ(rowsOf(301), "2/0/0/0");
    EXPECT_TRUE(ZKArchCheckClient::told().empty());
}

TEST_F(IdsTooWideTest, PerReaderReportsRecordNothing) {
    const struct {
        const char* what;
        uint64_t job, reader, copy;
    } cases[] = {
        {"the job", kVerifyJob + kHigh, kReader, kPrimary},
        {"the reader", kVerifyJob, kReader + kHigh, kPrimary},
        {"the copy", kVerifyJob, kReader, kPrimary + kHigh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderReportMsg report;
        report.reader(c.reader, {chunkEntry(300, 30032)});
        report.entries.back().copyReport = side(c.copy);
        report.make()->jobId = c.job;
        reports.reportStatus(&report.request, &report.response);
        EXPECT_EQ(rowsOf(300), "1/0/0/3");
        if (report.response.entryCount == 1) {
            EXPECT_STREQ(report.answer(0).barcode, "");
        }
    }
}

}  // namespace
}  // namespace verifyreportstest
