// The waiting streams handed to the job manager: the stream pairs of a job's
// work rows with their resource ids, the order of the selectors, ids drawn
// for streams without one, and a failed read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/db/DBCatalog.h"
#include "platform/jobs/WaitingStreams.h"
#include "platform/mm/MMResourceToJobDB.h"
#include "tests/chunkhandlers/progress/ProgressKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace replicatetest {
namespace {

namespace state = archmgr::catalog::chunktoreplicate;
using zk::jobs::WaitingStream;

const std::string kProcedure = "AMChunkReplicateGetJobStreamProgress";
const std::string kTag = "AMChunkReplicateHandler::getTotalDataToProcessByStream";

// What identifies a handed-over pair, with its data and resource ids.
struct Pair {
    int srcCopy, srcStream, srcRC, destCopy, destStream, destRC;
    long long total;
    bool operator==(const Pair&) const = default;
};

std::vector<Pair> pairsOf(const std::vector<WaitingStream>& streams) {
    std::vector<Pair> pairs;
    for (const WaitingStream& s : streams)
        pairs.push_back({s.srcCopyId, s.srcStream, s.srcRCId, s.destCopyId, s.destStream, s.destRCId, s.totalData});
    return pairs;
}

class StreamProgressTest : public ProgressTest {
protected:
    StreamProgressTest() {
        zk::jobs::resetWaitingStreams();
        zk::mm::resetDrawnRCIDs();
    }
    ~StreamProgressTest() override {
        zk::jobs::resetWaitingStreams();
        zk::mm::resetDrawnRCIDs();
    }
};

TEST_F(StreamProgressTest, EveryStreamPairOfTheJobIsHandedOver) {
    work({1, kPrimary, 1, 20, 1, 1000, state::kCopied});
    work({2, kPrimary, 1, 20, 1, 500, state::kWaiting});
    work({3, kPrimary, 1, 20, 1, 800, state::kSkipped});
    work({4, kPrimary, 2, 30, 2, 300, state::kAssigned});
    work({5, kPrimary, 1, 20, 1, 9000, state::kWaiting}, kAuxCopyJob + 1);
    work({6, kPrimary, 3, 20, 1, 100, state::kWaiting});
    // The reader of source stream 1 to destination stream 1 of copy 20 holds
    // both resource ids; no reader holds destination stream 2 of copy 30 nor
    // source stream 3. Another job's reader of the same streams holds higher ids.
    exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, SrcCopyId, SrcStreamNum, SrcRCId,"
         " DestStreamNum, DestRCId) VALUES (900, 1, 20, 10, 1, 71, 1, 72), (900, 2, 40, 10, 2, 73, 2, 0),"
         " (901, 1, 20, 10, 3, 98, 2, 99), (901, 2, 20, 10, 1, 98, 1, 99)");
    ASSERT_TRUE(handler.updateTotalDataByJob(kAuxCopyJob));

    const std::vector<WaitingStream> streams = zk::jobs::waitingStreams();
    const std::vector<int> drawn = zk::mm::drawnRCIDs();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(pairsOf(streams), (std::vector<Pair>{{kPrimary, 1, 71, 20, 1, 72, 1500},
                                                   {kPrimary, 2, 73, 30, 2, drawn[0], 300},
                                                   {kPrimary, 3, 0, 20, 1, 72, 100}}));
    for (const WaitingStream& s : streams) {
        EXPECT_EQ(s.jobId, kAuxCopyJob);
        EXPECT_EQ(s.jobType, 37);
        EXPECT_EQ(s.archGroupId, kPolicy);
        EXPECT_EQ(s.text, "");
        EXPECT_FALSE(s.withMessages);
        EXPECT_EQ(s.quadrelId, 2);
    }

    // The selectors: destination copy, source copy, source stream, destination stream.
    zk::jobs::resetWaitingStreams();
    ASSERT_TRUE(handler.updateTotalDataToProcessByStream(kAuxCopyJob, 30, 0, 0, 0));
    ASSERT_EQ(pairsOf(zk::jobs::waitingStreams()).size(), 1u);
    EXPECT_EQ(zk::jobs::waitingStreams()[0].destCopyId, 30);
    zk::jobs::resetWaitingStreams();
    ASSERT_TRUE(handler.updateTotalDataToProcessByStream(kAuxCopyJob, 20, kPrimary, 1, 1));
    EXPECT_EQ(pairsOf(zk::jobs::waitingStreams()), (std::vector<Pair>{{kPrimary, 1, 71, 20, 1, 72, 1500}}));
    zk::jobs::resetWaitingStreams();
    ASSERT_TRUE(handler.updateTotalDataToProcessByStream(kAuxCopyJob, 0, kPrimary, 1, 2));
    EXPECT_TRUE(zk::jobs::waitingStreams().empty());
}

// Copy 13 feeds the same destination stream as the primary copy. A pair's
// resource ids are those of the readers of its own source copy and stream,
// and of its own destination copy and stream: reader 2 reads copy 13 and
// writes copy 30, reader 3 reads and writes other streams.
TEST_F(StreamProgressTest, APairsResourceIdsAreThoseOfItsOwnCopiesAndStreams) {
    work({1, kPrimary, 1, 20, 1, 1000, state::kWaiting});
    work({2, 13, 1, 20, 1, 500, state::kWaiting});
    exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, SrcCopyId, SrcStreamNum, SrcRCId,"
         " DestStreamNum, DestRCId) VALUES (900, 1, 20, 10, 1, 71, 1, 72), (900, 2, 30, 13, 1, 75, 1, 76),"
         " (900, 3, 20, 10, 2, 74, 2, 77)");
    ASSERT_TRUE(handler.updateTotalDataByJob(kAuxCopyJob));
    EXPECT_EQ(pairsOf(zk::jobs::waitingStreams()),
              (std::vector<Pair>{{kPrimary, 1, 71, 20, 1, 72, 1000}, {13, 1, 75, 20, 1, 72, 500}}));
    zk::jobs::resetWaitingStreams();
    ASSERT_TRUE(handler.updateTotalDataToProcessByStream(kAuxCopyJob, 0, 13, 0, 0));
    EXPECT_EQ(pairsOf(zk::jobs::waitingStreams()), (std::vector<Pair>{{13, 1, 75, 20, 1, 72, 500}}));
    EXPECT_TRUE(zk::mm::drawnRCIDs().empty());
}

TEST_F(StreamProgressTest, TheSelectorsAreBoundInTheProceduresOrder) {
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedTimeouts.clear();
    zk::test::g_recordedAnswer.clear();
    zk::test::ProcedureStandIn standIn(kProcedure, &zk::test::recordingBody);
    EXPECT_TRUE(handler.updateTotalDataByJob(42));
    EXPECT_TRUE(handler.updateTotalDataToProcessByStream(42, 1, 2, 3, 4));
    EXPECT_EQ(zk::test::g_recordedInputs,
              (std::vector<zk::db::DBRowValues>{{42LL, 0LL, 0LL, 0LL, 0LL}, {42LL, 2LL, 3LL, 1LL, 4LL}}));
    // Both run under the handler's query time-out.
    EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>(2, handler.getQueryTimeout()));
    EXPECT_NE(handler.getQueryTimeout(), zk::db::defaultQueryTimeout());
    EXPECT_TRUE(zk::jobs::waitingStreams().empty());
}

// Scripted rows: group, source copy, stream, RC id, destination copy, stream, RC id, data.
std::vector<zk::db::DBRowValues> g_streamRows;
int streamRowsBody(zk::db::ProcCall& call) {
    for (const auto& row : g_streamRows) call.yield(row);
    return 0;
}

TEST_F(StreamProgressTest, AStreamWithoutResourceIdGetsOneDrawn) {
    g_streamRows = {{1LL, 10LL, 1LL, 0LL, 0LL, 0LL, 0LL, 100LL},   // source only, no id: drawn
                    {1LL, 10LL, 2LL, 0LL, 3LL, 1LL, 0LL, 200LL},   // destination without id: drawn
                    {1LL, 10LL, 3LL, 55LL, 0LL, 0LL, 0LL, 300LL},  // source only with its id
                    {1LL, 10LL, 4LL, 0LL, 3LL, 2LL, 66LL, 400LL}}; // destination with its id; no source id drawn
    zk::test::ProcedureStandIn standIn(kProcedure, &streamRowsBody);
    ASSERT_TRUE(handler.updateTotalDataByJob(kAuxCopyJob));
    const std::vector<int> drawn = zk::mm::drawnRCIDs();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(pairsOf(zk::jobs::waitingStreams()), (std::vector<Pair>{{10, 1, drawn[0], 0, 0, 0, 100},
                                                                      {10, 2, 0, 3, 1, drawn[1], 200},
                                                                      {10, 3, 55, 0, 0, 0, 300},
                                                                      {10, 4, 0, 3, 2, 66, 400}}));
    EXPECT_NE(drawn[0], drawn[1]);
}

TEST_F(StreamProgressTest, AFailedReadKeepsThePairsHandedOverBeforeIt) {
    work({1, kPrimary, 1, 20, 1, 1000, state::kWaiting});
    work({2, kPrimary, 1, 30, 1, 1000, state::kWaiting});
    work({3, kPrimary, 1, 20, 2, 1000, state::kWaiting});
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2001);
    EXPECT_FALSE(handler.updateTotalDataByJob(kAuxCopyJob));
    ASSERT_EQ(zk::jobs::waitingStreams().size(), 1u);
    EXPECT_EQ(zk::jobs::waitingStreams()[0].destCopyId, 20) << "the pairs come in copy and stream order";
    EXPECT_EQ(zk::jobs::waitingStreams()[0].destStream, 1);
    EXPECT_EQ(linesOf(kTag), std::vector<std::string>{"injected fault at fetch"});
    EXPECT_EQ(handler.getErrorCode(), 0x10000002);
    EXPECT_EQ(handler.messageId(), 0xD00003F);
}

TEST_F(StreamProgressTest, ReadersHaveNothingToHandOver) {
    std::map<int, std::list<EvMessageContainer>> messages;
    messages[1].emplace_back();
    EXPECT_TRUE(handler.updateTotalDataByReaders(kAuxCopyJob, messages));
    EXPECT_TRUE(handler.updateTotalDataByReaders(0, {}));
    EXPECT_TRUE(zk::jobs::waitingStreams().empty());
    EXPECT_EQ(handler.getErrorCode(), 0);
}

}  // namespace
}  // namespace replicatetest
