// A reader's chunk report as the base answers it for the handlers that copy
// chunks: under the request's job lock, one answer per entry, failure entries
// handed to the handler, and each failed destination recorded once, its
// answer, the entry and the error word saying how that went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/LogCapture.h"
#include "platform/sync/MDLock.h"
#include "tests/chunkhandlers/ChunkReportRequest.h"
#include "tests/chunkhandlers/base/TestChunkHandler.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/support/TestCatalog.h"

namespace {

using chunkreporttest::ChunkReportRequest;
using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;
using ChunkReport = AM_ChunkHandler_ChunkReportStatus;
using zk::test::TestChunkHandler;

constexpr int kOwnJob = 7;
constexpr int kReportJob = 9;
constexpr int kReader = 4;  // not the number of a report's entries
// A type that is no failure, though its low half is a failure's.
constexpr uint64_t kWideType = (uint64_t{1} << 32) | ChunkReport::kFailure;

CopyReport side(uint64_t copyId, uint64_t failure = 0) {
    CopyReport r;
    r.copyId = copyId;
    r.streamNum = copyId + 1;
    r.fifthNumber = copyId + 2;
    r.failureValue1 = failure;
    return r;
}

class FailedChunkReport : public zk::test::CatalogTest {
protected:
    FailedChunkReport() { handler.m_jobId = kOwnJob; }

    zk::test::PrivateRunFolder runFolder;
    zk::test::FakeClock clock;
    zk::log::Capture log;
    TestChunkHandler handler;
};

TEST_F(FailedChunkReport, EveryEntryIsAnsweredAndFailuresGoToTheHandler) {
    struct Case {
        const char* name;
        uint64_t refusedChunk;  // 0: every failure taken
        bool want;
        std::vector<uint64_t> handled;
        size_t answered;  // the entries after them stay zeroed
    } const cases[] = {
        {"every failure handled", 0, true, {500, 502}, 3},
        {"the first refused ends the report", 500, false, {500}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkReportRequest report;
        report.entry(500, ChunkReport::kFailure, {side(1), side(100), side(101)})
            .entry(501, kWideType, {})
            .entry(502, ChunkReport::kFailureOther, {side(1), side(100)});
        std::vector<uint64_t> handled;
        EXPECT_EQ(handler.answerChunkReport(report.make(kReportJob, 37, kReader, 0), &report.response, 0,
                                            [&](ChunkReport& entry, ChunkReport&) {
                                                handled.push_back(entry.chunkId);
                                                return entry.chunkId != c.refusedChunk;
                                            }),
                  c.want);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(report.response.jobId, uint64_t{kReportJob});
        EXPECT_EQ(report.response.streamReaderId, uint64_t{kReader});
        ASSERT_EQ(report.response.entryCount, 3u);
        // One answer fewer than the entry's reports (the source has none); none for an entry without.
        const uint32_t answers[] = {2, 0, 1};
        for (size_t i = c.answered; i < 3; ++i) EXPECT_EQ(report.answer(i).chunkId, 0u);
        for (size_t i = 0; i < c.answered; ++i) {
            EXPECT_EQ(report.answer(i).chunkId, report.entries[i].chunkId);
            EXPECT_EQ(report.answer(i).chunkQuadrelId, 2u);
            EXPECT_EQ(report.answer(i).reportType, report.entries[i].reportType);
            EXPECT_EQ(report.answer(i).copyReportCount, answers[i]);
            EXPECT_EQ(report.answer(i).copyReports == nullptr, answers[i] == 0);
        }
    }
}

// The lock is the request's job's, not the handler's own: while someone holds
// it the report is refused and the response stays empty.
TEST_F(FailedChunkReport, RefusedWhileTheReportsJobIsLocked) {
    TestChunkHandler other;
    MDLock* held = other.lockJob("AMTest::other", kReportJob, "", 0);
    ASSERT_NE(held, nullptr);
    ChunkReportRequest report;
    report.entry(500, ChunkReport::kFailure, {side(1), side(100)});
    bool called = false;
    EXPECT_FALSE(handler.answerChunkReport(report.make(kReportJob, 37, kReader, 0), &report.response, 0,
                                           [&](ChunkReport&, ChunkReport&) { return called = true; }));
    other.unlockJob(held, "AMTest::other", 0, "", 0);
    EXPECT_FALSE(called);
    EXPECT_EQ(report.response.entryCount, 0u);
    EXPECT_EQ(report.response.entries, nullptr);
    EXPECT_EQ(handler.getErrorCode(), 0x10000000);
    EXPECT_EQ(handler.m_messageContainer.GetMessageID(), 0x10000000);
}

// A report of job 0 is the handler's own job's: taken under its lock and answered.
TEST_F(FailedChunkReport, AReportOfJobZeroIsTheHandlersOwnJob) {
    const auto answer = [&](ChunkReportRequest& report) {
        report.entry(501, ChunkReport::kSuccess, {});
        return handler.answerChunkReport(report.make(0, 37, kReader, 0), &report.response, 0,
                                         [](ChunkReport&, ChunkReport&) { return true; });
    };
    TestChunkHandler other;
    MDLock* held = other.lockJob("AMTest::other", kOwnJob, "", 0);
    ASSERT_NE(held, nullptr);
    ChunkReportRequest refused;
    EXPECT_FALSE(answer(refused));
    other.unlockJob(held, "AMTest::other", 0, "", 0);
    EXPECT_EQ(refused.response.entries, nullptr);

    ChunkReportRequest report;
    EXPECT_TRUE(answer(report));
    ASSERT_EQ(report.response.entryCount, 1u);
    EXPECT_EQ(report.answer(0).chunkId, 501u);
}

// Destination by destination: recorded when it or the source failed, else
// answered with its own values; what was not recorded marks its answer, the
// entry, the error word and the pending reason.
TEST_F(FailedChunkReport, EachFailedDestinationIsRecordedOnce) {
    struct Recorded {
        uint64_t destinationCopy;
        bool onSource;
    };
    struct Case {
        const char* name;
        std::vector<CopyReport> reports;
        int recorderResult;
        bool want;
        std::vector<Recorded> recorded;
        uint64_t errorWord;
        uint32_t entryStatus;
        std::vector<uint32_t> answerStatus;
        std::vector<uint64_t> answerCopy;  // a destination answered with its own values has its copy id
        int pendingReason;
    };
    const Case cases[] = {
        {"a destination failed", {side(1), side(100), side(101, 7)}, 0, true, {{101, false}}, 0, 0, {0, 0}, {100, 0},
         0},
        {"the source failed", {side(1, 7), side(100), side(101)}, 0, true, {{100, true}, {101, true}}, 0, 0, {0, 0},
         {0, 0}, 0},
        {"not recorded", {side(1), side(100), side(101, 7)}, 5, true, {{101, false}}, 0x10000002, 0x10000002,
         {0, 0x10000002}, {100, 0}, 0x0D00003F},
        {"no destination", {side(1, 7)}, 0, false, {}, 1, 0x10000002, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.m_messageContainer.SetMessageID(0, true);
        handler.m_messageContainer << "stale";
        ChunkReportRequest report;
        report.entry(500, ChunkReport::kFailure, c.reports);
        auto* request = report.make(kReportJob, 37, kReader, 0);
        std::vector<Recorded> recorded;
        uint64_t errorWord = 0;
        EXPECT_EQ(handler.answerChunkReport(
                      request, &report.response, 0,
                      [&](ChunkReport& entry, ChunkReport& answer) {
                          return handler.recordFailedChunk(
                              "AMTest::report", request->jobId, request->streamReaderId, entry, answer, errorWord,
                              [&](const CopyReport& source, const CopyReport& destination,
                                  const TestChunkHandler::FailedCopyIds& ids, bool onSource, CopyReport&) {
                                  EXPECT_EQ(ids.jobId, kReportJob);
                                  EXPECT_EQ(ids.readerId, kReader);
                                  EXPECT_EQ(uint64_t(ids.sourceCopyId), source.copyId);
                                  EXPECT_EQ(uint64_t(ids.destinationCopyId), destination.copyId);
                                  recorded.push_back({destination.copyId, onSource});
                                  return c.recorderResult;
                              });
                      }),
                  c.want);
        ASSERT_EQ(recorded.size(), c.recorded.size());
        for (size_t i = 0; i < recorded.size(); ++i) {
            EXPECT_EQ(recorded[i].destinationCopy, c.recorded[i].destinationCopy);
            EXPECT_EQ(recorded[i].onSource, c.recorded[i].onSource);
        }
        EXPECT_EQ(errorWord, c.errorWord);
        EXPECT_EQ(report.answer(0).status, c.entryStatus);
        ASSERT_EQ(report.answer(0).copyReportCount, c.answerStatus.size());
        for (size_t j = 0; j < c.answerStatus.size(); ++j) {
            EXPECT_EQ(report.answer(0, j).status, c.answerStatus[j]);
            EXPECT_EQ(report.answer(0, j).copyId, c.answerCopy[j]);
        }
        if (c.pendingReason != 0) {
            EXPECT_EQ(handler.m_messageContainer.GetMessageID(), c.pendingReason);
            EXPECT_TRUE(handler.m_messageContainer.arguments().empty());
        } else {
            EXPECT_EQ(handler.m_messageContainer.arguments().size(), 1u);
        }
    }
}

}  // namespace
