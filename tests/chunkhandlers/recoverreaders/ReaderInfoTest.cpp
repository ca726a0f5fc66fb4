// Reader information of a recovery job: the catalogue's row of each reader
// becomes a record of kind 26 with the reservation of the copy it reads and
// no destinations; rows without reservation add nothing, and a reader asked
// for that the catalogue does not name gets a bare record. The media agents
// that read for the job come from its active readers.
#include <map>
#include <string>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/recoverreaders/RecoverReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace recovertest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;
using Readers = std::map<int, AMStreamReaderInfo>;

// Reader 1 reads copy 20 with its stream reserved through media agent 21,
// reader 2 holds no reservation, reader 3 reads the primary copy through 22.
class ReaderInfo : public RecoverReadersTest {
protected:
    ReaderInfo() {
        exec("INSERT INTO APP_Client (id, name) VALUES (21, 'maSource'), (22, 'maOther')");
        exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (40, 3)");
        exec("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (52, 40), (50, 40)");
        readerRow(1);
        exec("UPDATE ArchJobStreamStatus SET Status = 1, SrcStreamNum = 2, SrcReservationId = 60, SrcRCId = 70, "
             "SrcMAId = 21, SrcDrivePoolId = 40, SegmentId = 4 WHERE StreamReaderId = 1");
        readerRow(2);
        readerRow(3, kPrimary);
        reserve(3, 5, 22);
    }
    static std::string ids(const Readers& readers) {
        std::string text;
        for (const auto& [id, reader] : readers) text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }
    ReaderHandler handler;
};

TEST_F(ReaderInfo, EachReservedReaderIsARecoveryRecordWithItsSourceSideOnly) {
    Readers readers;
    ASSERT_TRUE(handler.getAllocatedResources(kRecoverJob, readers));
    EXPECT_EQ(ids(readers), "1,3");
    const AMStreamReaderInfo& reader = readers.at(1);
    EXPECT_EQ(reader.jobId, kRecoverJob);
    EXPECT_EQ(reader.opType, 26);
    EXPECT_EQ(reader.quadrelId, 2);
    EXPECT_EQ(reader.spareInt, 0);
    EXPECT_EQ(reader.storagePolicyId, kPolicy);
    EXPECT_EQ(reader.currentSegmentId, 4);
    EXPECT_EQ(reader.status, 1);
    EXPECT_EQ(reader.srcCopy.copyId, kDedupCopy);
    EXPECT_EQ(reader.srcCopy.streamNum, 2);
    EXPECT_EQ(reader.srcCopy.mediaAgentId, 21);
    EXPECT_EQ(reader.srcCopy.mediaAgentName, "maSource");
    EXPECT_EQ(reader.srcCopy.drivePoolType, 3);
    EXPECT_EQ(reader.srcCopy.mediaGroupId, 50);
    EXPECT_EQ(reader.srcCopy.reservationId, 60);
    EXPECT_EQ(reader.srcCopy.rcId, 70);
    EXPECT_EQ(reader.srcCopy.srcRCId, 0);
    EXPECT_TRUE(reader.destCopies.empty());

    ASSERT_TRUE(handler.getAllocatedResourcesForMA(kRecoverJob, readers));
    EXPECT_EQ(ids(readers), "1,3");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE Status = 2"), 2)
        << "the look-up for the media agents marks the readers it hands out initialized";
}

TEST_F(ReaderInfo, AReaderAskedForThatNoRowNamesGetsABareRecord) {
    Readers readers;
    ASSERT_TRUE(handler.getStreamReaderInfo(kRecoverJob, 0, 0, 2, 1, false, readers));
    ASSERT_EQ(ids(readers), "2");
    EXPECT_EQ(readers.at(2).opType, 26);
    EXPECT_EQ(readers.at(2).quadrelId, 2);
    EXPECT_EQ(readers.at(2).srcCopy.copyId, 0);
    EXPECT_TRUE(capture.contains("Failed to get StreamReader information for JobId [970] StoragePolicy [0] Copy [0] "
                                 "StreamReader [2] StreamReader Status [1] markInitialized after lookup [false]"));

    zk::db::faults::injectNext(Point::Call, kHardError, "AMChunkRecoverDDBGetReaders");
    EXPECT_FALSE(handler.getStreamReaderInfo(kRecoverJob, 0, 0, 0, 0, false, readers));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkRecoverDDBGetReaders: "));
}

TEST_F(ReaderInfo, TheSourceMediaAgentsOfTheActiveReadersOfACopyOrOfAll) {
    std::map<int, std::string> agents{{99, "stale"}};
    ASSERT_TRUE(handler.getSourceMediaAgentListByJob(kRecoverJob, 0, agents));
    EXPECT_EQ(agents, (std::map<int, std::string>{{21, "maSource"}, {22, "maOther"}}));
    ASSERT_TRUE(handler.getSourceMediaAgentListByJob(kRecoverJob, kPrimary, agents));
    EXPECT_EQ(agents, (std::map<int, std::string>{{22, "maOther"}}));
    ASSERT_TRUE(handler.getDestinationMediaAgentListByJob(kRecoverJob, 0, agents));
    EXPECT_TRUE(agents.empty());

    agents = {{99, "stale"}};
    zk::db::faults::injectNext(Point::Fetch, kHardError);
    EXPECT_FALSE(handler.getSourceMediaAgentListByJob(kRecoverJob, 0, agents));
    EXPECT_TRUE(agents.empty());
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
}

}  // namespace
}  // namespace recovertest
