// The operator event of a chunk that a reader-report procedure says failed:
// media errors raise the media event, every other error the chunk event, each
// critical and naming the job.
#include <gtest/gtest.h>

#include "chunkhandlers/base/ChunkReportAnswers.h"
#include "platform/log/EvEvent.h"
#include "platform/log/LogCapture.h"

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

}  // namespace
