// Reader information of a synthetic-full job: the catalogue's rows of a
// reader (one per destination copy) become one record with the reservation of
// the source copy it reads and one entry per destination copy; rows without
// reservation add nothing, and a reader asked for that the catalogue does not
// name gets a bare record.
#include <map>
#include <string>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/sfreaders/SFReadersKit.h"

namespace sftest {
namespace {

using zk::db::faults::Point;
using Readers = std::map<int, AMStreamReaderInfo>;

// The same number also serves as client id 21 (maSource) below; copies and clients sit in separate
// tables, so the two do not clash.
constexpr int kSecondDestination = 21;

// Reader 1 reads copy 10 and writes copies 20 and 21, reserved on both;
// reader 2 reads copy 11 and holds no reservation; reader 3 reads copy 11,
// reserved.
class ReaderInfo : public SFReadersTest {
protected:
    // The base fixture has already made copies 10, 11 and 20, so only copy 21 is added before the
    // rows that refer to it.
    ReaderInfo() {
        copy(kSecondDestination, kSyncCopy, kPrimary);
        exec("UPDATE archGroupCopy SET flags = 4, dedupeFlags = 262144 WHERE id = 10");
        exec("UPDATE archGroupCopy SET encType = 3, encKeyLen = 256 WHERE id = 21");
        exec("INSERT INTO APP_Client (id, name) VALUES (21, 'maSource'), (22, 'maDest')");
        exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (40, 3), (41, 1)");
        // Pool 40 gets two media groups, the higher id first: the expected source group 50 shows
        // that the lower id is taken, not the one inserted first.
        exec("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (52, 40), (50, 40), (53, 41)");
        readerRow(1);
        readerRow(1, kPrimary, kSecondDestination);
        reserve(1, 70, 80);
        // Runs after reserve and matches both rows of reader 1, so copies 20 and 21 share these
        // values, while source RC id 70 stays as reserved.
        exec("UPDATE ArchJobStreamStatus SET SrcStreamNum = 2, SrcReservationId = 60, SrcMAId = 21, "
             "SrcDrivePoolId = 40, SegmentId = 4, DestMAId = 22, DestDrivePoolId = 41, DestStreamNum = 5, "
             "DestReservationId = 61 WHERE StreamReaderId = 1");
        // Narrows to one row, so the destinations differ: copy 20 keeps RC id 80 and copy 21 gets
        // 81. An entry filled from the wrong row would show.
        exec("UPDATE ArchJobStreamStatus SET DestRCId = 81 WHERE StreamReaderId = 1 AND DestCopyId = 21");
        readerRow(2, kSecondSource);
        readerRow(3, kSecondSource);
        reserve(3, 5, 6);
    }
    // The map iterates in ascending reader id, so the text does not depend on row order; an empty
    // map gives an empty string.
    static std::string ids(const Readers& readers) {
        std::string text;
        for (const auto& [id, reader] : readers) text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }
};

TEST_F(ReaderInfo, AReaderComesWithItsSourceAndEachDestinationCopy) {
    ReaderHandler handler;
    Readers readers;
    ASSERT_TRUE(handler.getAllocatedResources(kSFJob, readers));
    EXPECT_EQ(ids(readers), "1,3");
    const AMStreamReaderInfo& reader = readers.at(1);
    const AMCopyReservationInfo& source = reader.srcCopy;
    // Stops the test on a wrong count, before at() below could throw for a missing copy.
    ASSERT_EQ(reader.destCopies.size(), 2u);
    const AMCopyReservationInfo& destination = reader.destCopies.at(kSecondDestination);
    EXPECT_EQ(reader.storagePolicyName, "SP1");
    EXPECT_EQ(source.copyName, "copy10");
    EXPECT_EQ(source.mediaAgentName, "maSource");
    EXPECT_EQ(destination.copyName, "copy21");
    EXPECT_EQ(destination.mediaAgentName, "maDest");
    struct Field {
        const char* name;
        int value, expected;
    } const fields[] = {
        {"reader", reader.streamReaderId, 1}, {"job", reader.jobId, kSFJob}, {"reader kind", reader.opType, 7},
        {"deployment", reader.quadrelId, 2}, {"spare", reader.spareInt, 0}, {"status", reader.status, 1},
        {"segment", reader.currentSegmentId, 4}, {"policy", reader.storagePolicyId, kPolicy},
        {"source copy", source.copyId, kPrimary}, {"source copy flags", source.copyFlags, 4},
        {"source dedupe flags", source.dedupeFlags, 0x40000}, {"source stream", source.streamNum, 2},
        {"source media agent", source.mediaAgentId, 21}, {"source drive pool", source.drivePoolId, 40},
        {"source drive pool type", source.drivePoolType, 3}, {"source media group", source.mediaGroupId, 50},
        {"source reservation", source.reservationId, 60}, {"source RC id", source.rcId, 70},
        {"destination copy", destination.copyId, kSecondDestination},
        {"destination media agent", destination.mediaAgentId, 22},
        {"destination drive pool", destination.drivePoolId, 41},
        {"destination drive pool type", destination.drivePoolType, 1},
        {"destination media group", destination.mediaGroupId, 53}, {"destination stream", destination.streamNum, 5},
        {"destination reservation", destination.reservationId, 61}, {"destination RC id", destination.rcId, 81},
        {"destination's source RC id", destination.srcRCId, 70}, {"destination encryption", destination.encType, 3},
        {"destination key length", destination.encKeyLen, 256},
        {"first destination RC id", reader.destCopies.at(kDestination).rcId, 80},
    };
    // Non-fatal checks, so one run reports every mismatching field by its name.
    for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
    EXPECT_FALSE(reader.isDestinationDrivePoolTypeNAS());
}

// A 0 in a filter leaves it open: reader 1 has status 1 and is still found with status 0. The
// cases share one map, and each expects only its own readers, so a lookup must drop what the
// previous one left.
TEST_F(ReaderInfo, FiltersMarkingInitializedAndABareRecord) {
    ReaderHandler handler;
    Readers readers;
    const struct {
        const char* name;
        int policy, copy, reader, status;
        const char* ids;
    } cases[] = {
        {"every reader: the one without reservation adds nothing", 0, 0, 0, 0, "1,3"},
        {"a destination copy", 0, kSecondDestination, 0, 0, "1"},
        {"another policy", 2, 0, 0, 0, ""},
        {"a reader", 0, 0, 3, 0, "3"},
        {"a reader without reservation: a bare record", 0, 0, 2, 0, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(handler.getStreamReaderInfo(kSFJob, c.policy, c.copy, c.reader, c.status, false, readers));
        EXPECT_EQ(ids(readers), c.ids);
    }
    // Relies on the bare-record case being the last in the table, as the map still holds its
    // result.
    const AMStreamReaderInfo& bare = readers.at(2);
    EXPECT_EQ(bare.jobId, kSFJob);
    EXPECT_EQ(bare.opType, 7);
    EXPECT_EQ(bare.quadrelId, 2);
    // Reader 2's row names source copy 11, but without a reservation the record leaves the copy at
    // 0.
    EXPECT_EQ(bare.srcCopy.copyId, 0);
    EXPECT_TRUE(bare.destCopies.empty());
    EXPECT_TRUE(capture.contains("Failed to get StreamReader information for JobId [960] StoragePolicy [0] Copy [0] "
                                 "StreamReader [2] StreamReader Status [0] markInitialized after lookup [false]"));

    // The lookups above passed false for marking, so no row may have status 2 yet; the 2s found
    // below then come from the media agent call alone.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE Status = 2"), 0);
    ASSERT_TRUE(handler.getAllocatedResourcesForMA(kSFJob, readers));
    EXPECT_EQ(ids(readers), "1,3");
    // The ordered inner select fixes the order of the joined text. Both rows of reader 1 are
    // marked, and reader 2 without reservation stays at 0.
    EXPECT_EQ(catalog.text("SELECT group_concat(StreamReaderId || ':' || Status) FROM (SELECT * FROM "
                           "ArchJobStreamStatus ORDER BY StreamReaderId, DestCopyId)"),
              "1:2,1:2,2:0,3:2");
    EXPECT_TRUE(capture.contains("markInitialized after lookup [true]"));
}

TEST_F(ReaderInfo, AFailedFetchKeepsTheReadersReadSoFar) {
    ReaderHandler handler;
    Readers readers;
    // Two fetches succeed and the third fails. Those two bring reader 1's rows for copies 20 and
    // 21, so reader 1 is complete and reader 3 is missing.
    zk::db::faults::injectAfter(Point::Fetch, 2, kHardError);
    EXPECT_FALSE(handler.getAllocatedResources(kSFJob, readers));
    // The map is filled although the call returned false, so a caller must go by the return value
    // and not by whether the map is empty.
    EXPECT_EQ(ids(readers), "1");
    EXPECT_EQ(readers.at(1).destCopies.size(), 2u);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkSynFullGetReaders: "));
}

}  // namespace
}  // namespace sftest
