// The media agents of a job's active stream records, on the source and the
// destination side, while the media manager holds resources for the job.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/chunkhandlers/progress/ProgressKit.h"

namespace replicatetest {
namespace {

using Agents = std::map<int, std::string>;

// The reader rows are chosen so that each filter of the two queries shows in the result: job,
// status, source copy and the placeholder client 0. Agents 53 and 63 occur only on an inactive
// reader and on another job's reader, so either one in a list means a filter was lost.
class MediaAgentListTest : public ProgressTest {
protected:
    MediaAgentListTest() {
        // Client 0 stands for the stream without media agents yet: never listed.
        for (int id : {0, 1, 51, 52, 53, 61, 62, 63})
            exec("INSERT INTO APP_Client (id, name) VALUES (" + std::to_string(id) + ", 'ma" + std::to_string(id) +
                 "')");
        // Reader, destination copy, source copy, source and destination media agents, status.
        reader(1, 20, 5, 51, 61, 1);
        // Status 2 is active like status 1. This reader shares source agent 51 with reader 1,
        // which must be listed once, but adds 62 on the destination side.
        reader(2, 30, 5, 51, 62, 2);
        // Shares destination agent 61 with reader 1 but reads copy 6, so 61 belongs to the lists
        // of both source copies.
        reader(3, 20, 6, 52, 61, 1);
        reader(4, 20, 6, 53, 63, 3);  // not active
        reader(5, 20, 6, 0, 0, 1);    // no media agents yet
        reader(6, 20, 5, 53, 63, 1, kAuxCopyJob + 1);
        reader(7, 20, 7, 1, 1, 1);  // client 1 is a media agent too
        // Both jobs hold a resource, so removing one job's row later still leaves the table
        // filled.
        exec("INSERT INTO MMResourceToJob (ReservationId, JobId_l) VALUES (1, 900), (2, 901)");
    }
    // The destination copy comes before the source copy, but the source agent before the
    // destination agent. All are plain integers, so a swap would compile unnoticed.
    void reader(int id, int destCopy, int srcCopy, int srcMA, int destMA, int status, int jobId = kAuxCopyJob) {
        exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, SrcCopyId, SrcMAId, DestMAId,"
             " Status) VALUES (" + std::to_string(jobId) + ", " + std::to_string(id) + ", " +
             std::to_string(destCopy) + ", " + std::to_string(srcCopy) + ", " + std::to_string(srcMA) + ", " +
             std::to_string(destMA) + ", " + std::to_string(status) + ")");
    }
    // The copy id names a source copy on both sides, and 0 selects all of them.
    bool list(bool destination, int copyId, Agents& agents) {
        return destination ? handler.getDestinationMediaAgentListByJob(kAuxCopyJob, copyId, agents)
                           : handler.getSourceMediaAgentListByJob(kAuxCopyJob, copyId, agents);
    }
};

TEST_F(MediaAgentListTest, TheActiveStreamsOfTheJobAndSourceCopy) {
    const struct {
        bool destination;
        int copyId;
        Agents agents;
    } cases[] = {
        {false, 0, {{1, "ma1"}, {51, "ma51"}, {52, "ma52"}}},
        {false, 5, {{51, "ma51"}}},
        {false, 6, {{52, "ma52"}}},
        {false, 7, {{1, "ma1"}}},
        {false, 8, {}},
        {true, 0, {{1, "ma1"}, {61, "ma61"}, {62, "ma62"}}},
        {true, 5, {{61, "ma61"}, {62, "ma62"}}},
        {true, 6, {{61, "ma61"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.destination ? "destination" : "source") << " copy " << c.copyId);
        // The earlier entry must be gone afterwards: the call replaces the list and does not add
        // to it, even when nothing matches, as for copy 8.
        Agents agents{{99, "earlier"}};
        EXPECT_TRUE(list(c.destination, c.copyId, agents));
        EXPECT_EQ(agents, c.agents);
    }
}

TEST_F(MediaAgentListTest, AJobWithoutResourcesHasNone) {
    // The job's reader rows stay in place, so it is the missing resource that empties the list,
    // and the call still succeeds.
    exec("DELETE FROM MMResourceToJob WHERE JobId_l = 900");
    for (bool destination : {false, true}) {
        Agents agents{{99, "earlier"}};
        EXPECT_TRUE(list(destination, 0, agents));
        EXPECT_TRUE(agents.empty());
    }
}

// A list read in part is not handed over: the agent already fetched and the caller's earlier entry
// are both dropped.
TEST_F(MediaAgentListTest, AFailedReadEmptiesTheList) {
    const struct {
        bool destination;
        const char* tag;
    } cases[] = {{false, "AMChunkReplicateHandler::getSourceMediaAgentListByJob"},
                 {true, "AMChunkReplicateHandler::getDestinationMediaAgentListByJob"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The first round leaves its error code on the shared handler, so without this the second
        // round could pass on the old value.
        handler.setErrorCode(0);
        capture.clear();
        // The second fetch fails, after one agent was read.
        zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2001);
        Agents agents{{99, "earlier"}};
        EXPECT_FALSE(list(c.destination, 0, agents));
        EXPECT_TRUE(agents.empty());
        EXPECT_EQ(linesOf(c.tag), std::vector<std::string>{"injected fault at fetch"});
        // The handler reports its own code here, not the injected 2001, which does not appear in
        // the logged line either.
        EXPECT_EQ(handler.getErrorCode(), 0x10000002);
        EXPECT_EQ(handler.messageId(), 0xD00003F);
    }
}

}  // namespace
}  // namespace replicatetest
