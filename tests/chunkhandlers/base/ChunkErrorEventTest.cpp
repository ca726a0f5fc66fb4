// The operator event of a chunk that a reader-report procedure says failed:
// media errors raise the media event, every other error the chunk event, each
// critical and naming the job; the last failed chunk is also the job's
// pending reason on the central server.
#include <gtest/gtest.h>

#include <vector>

#include "chunkhandlers/base/ChunkReportAnswers.h"
#include "platform/jobs/ZKJobClient.h"
#include "platform/log/EvEvent.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

namespace {

constexpr long long kJob = 70;

TEST(ChunkErrorEvent, MediaErrorsAndOthers) {
    struct Case {
        int error;
        int messageId;
    } const cases[] = {
        {30017, 0x0D0000B6}, {30032, 0x0D0000B6}, {30074, 0x0D0000B6}, {1208, 0x0D0000B6},
        {65103, 0x0D0000B6}, {30075, 0x0D00008A}, {1, 0x0D00008A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        zk::log::Capture log;
        EvEvent event;
        ChunkErrorRow row;
        row.error = c.error;
        row.chunkId = 5000;
        row.barcode = "BC1";
        raiseChunkErrorEvent(event, kJob, row);
        const auto events = log.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].severity, "Critical");
        EXPECT_EQ(events[0].messageId, c.messageId);
        EXPECT_EQ(events[0].jobId, kJob);
        EXPECT_EQ(events[0].flags, 256);
        // The chunk, then its barcode, library, mount path, policy, copy, media agent and error text.
        ASSERT_EQ(events[0].args.size(), 8u);
        EXPECT_EQ(events[0].args[1].bytes.substr(0, 3), "BC1");
    }
}

class ChunkErrorPendingCause : public zk::test::CatalogTest {
protected:
    ChunkErrorPendingCause() {
        zk::settings::set("Platform", "HOST_NAME", "cs1");
        ZKJobClient::reset();
        sql("INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (70, 2, 80)");
    }
    ~ChunkErrorPendingCause() override {
        zk::settings::erase("Platform", "HOST_NAME");
        ZKJobClient::reset();
    }
};

// The job controller is reached on the central server as a platform of type
// 1, and is told the report's context and copy besides the message.
TEST_F(ChunkErrorPendingCause, TheJobOfTheCentralServerIsToldTheMessageWithTheReportsContextAndCopy) {
    EvDebug debug;
    ChunkErrorRow row;
    row.error = 30017;
    row.chunkId = 5000;
    row.barcode = "BC1";
    row.libraryName = "lib1";
    row.mountPathName = "/mnt1";
    row.policyName = "SP1";
    row.copyName = "copy1";
    row.mediaAgentName = "ma1";
    row.errorString = "crc mismatch";
    CopyReport report;
    report.copyId = 100;
    report.thirdNumber = 12;
    answerWithLastRow(debug, "tag", kJob, row, report);
    const std::vector<ZKJobClient::Told> told = ZKJobClient::told();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].operation, "init");
    EXPECT_EQ(told[0].text, "cs1");
    EXPECT_EQ(told[0].values, (std::vector<long long>{1, kJob}));  // platform type, job
    EXPECT_EQ(told[1].operation, "setPendingCause");
    EXPECT_EQ(told[1].jobId, kJob);
    // The message, no argument vector, false, message type 300, the context
    // and the copy, 0, true, then alert level, flags and the last two all 0.
    EXPECT_EQ(told[1].values, (std::vector<long long>{0x0D0000B6, 0, 0, 300, 12, 100, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(number("SELECT pendingCause FROM JMJobInfo WHERE jobId = 70"), 0x0D0000B6);
    // The operator reads the chunk and where it lies with the message.
    EXPECT_EQ(catalog.text("SELECT failureReason FROM JMJobInfo WHERE jobId = 70"),
              "5000; BC1; lib1; /mnt1; SP1; copy1; ma1; crc mismatch");
}

}  // namespace
