// Reader information of a verification job: the catalogue's row of each
// reader becomes a reader record with the reservation of the copy it reads
// and no destinations; rows without reservation add nothing, and a reader
// asked for that the catalogue does not name gets a bare record.
#include <map>
#include <string>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/verifyreaders/VerifyReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace verifytest {
namespace {

using zk::db::DBRowValues;
using zk::db::DBValue;
using zk::db::faults::Point;
using Readers = std::map<int, AMStreamReaderInfo>;

// Reader 1 reads copy 10 with its stream reserved, reader 2 reads copy 11
// and holds no reservation, reader 3 reads copy 11 reserved.
class ReaderInfo : public VerifyReadersTest {
protected:
    // Only readers 1 and 3 end up reserved. Reader 2's row is left as inserted, at status 0, so
    // the tests can tell a reader that is passed over from one that is reported.
    ReaderInfo() {
        verifyJob(0);
        // 262144 is 0x40000, the value the field table below expects in the dedupe flags.
        exec("UPDATE archGroupCopy SET flags = 4, dedupeFlags = 262144 WHERE id = 10");
        exec("INSERT INTO APP_Client (id, name) VALUES (21, 'maSource')");
        exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (40, 3)");
        // Two media groups share drive pool 40, and 52 goes in first. The field table expects 50,
        // so a lookup that settled on 52 would fail there.
        exec("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (52, 40), (50, 40)");
        readerRow(1);
        // The reservation, RC id, media agent and drive pool get different numbers (60, 70, 21,
        // 40), so that a mix-up between these columns shows up as a wrong field.
        exec("UPDATE ArchJobStreamStatus SET Status = 1, SrcStreamNum = 2, SrcReservationId = 60, SrcRCId = 70, "
             "SrcMAId = 21, SrcDrivePoolId = 40, SegmentId = 4 WHERE StreamReaderId = 1");
        readerRow(2, kOtherCopy);
        readerRow(3, kOtherCopy);
        reserve(3, 5);
    }
    // The map iterates in ascending id order, so the text does not depend on the order in which
    // rows arrived. An empty map gives an empty string.
    static std::string ids(const Readers& readers) {
        std::string text;
        for (const auto& [id, reader] : readers) text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }
};

TEST_F(ReaderInfo, TheReservationFillsTheSourceSide) {
    ReaderHandler handler;
    Readers readers;
    ASSERT_TRUE(handler.getAllocatedResources(kVerifyJob, readers));
    EXPECT_EQ(ids(readers), "1,3");
    const AMStreamReaderInfo& reader = readers.at(1);
    const AMCopyReservationInfo& source = reader.srcCopy;
    EXPECT_EQ(reader.storagePolicyName, "SP1");
    EXPECT_EQ(source.copyName, "copy10");
    EXPECT_EQ(source.mediaAgentName, "maSource");
    EXPECT_TRUE(reader.destCopies.empty());
    // One loop checks all the integers, so each entry carries a name to tell which field failed.
    struct Field {
        const char* name;
        int value, expected;
    } const fields[] = {
        {"reader", reader.streamReaderId, 1}, {"job", reader.jobId, kVerifyJob}, {"reader kind", reader.opType, 12},
        {"deployment", reader.quadrelId, 2}, {"spare", reader.spareInt, 0}, {"status", reader.status, 1},
        {"segment", reader.currentSegmentId, 4}, {"policy", reader.storagePolicyId, kPolicy},
        {"copy", source.copyId, kPrimary}, {"copy flags", source.copyFlags, 4},
        {"dedupe flags", source.dedupeFlags, 0x40000}, {"stream", source.streamNum, 2},
        {"media agent", source.mediaAgentId, 21}, {"drive pool", source.drivePoolId, 40},
        {"drive pool type", source.drivePoolType, 3}, {"media group", source.mediaGroupId, 50},
        {"reservation", source.reservationId, 60}, {"RC id", source.rcId, 70},
    };
    for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
    EXPECT_EQ(reader.getSourceMAId(), 21);
}

TEST_F(ReaderInfo, FiltersAndMarkingInitialized) {
    ReaderHandler handler;
    Readers readers;
    // A zero leaves that filter open: the first case passes zeros throughout and still gets reader
    // 1, whose status is 1.
    const struct {
        const char* name;
        int policy, copy, reader, status;
        const char* ids;
    } cases[] = {
        {"every reader: the one without reservation adds nothing", 0, 0, 0, 0, "1,3"},
        {"a copy", 0, kOtherCopy, 0, 0, "3"},
        {"another policy", 2, 0, 0, 0, ""},
        {"a reader", 0, 0, 3, 0, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same map serves every case. Going from "1,3" to "3" and then to nothing shows that
        // each lookup replaces the earlier contents instead of adding to them.
        ASSERT_TRUE(handler.getStreamReaderInfo(kVerifyJob, c.policy, c.copy, c.reader, c.status, false, readers));
        EXPECT_EQ(ids(readers), c.ids);
    }
    // This has to come before the next call, which does mark readers. The lookups so far passed
    // false and must leave no row at status 2.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE Status = 2"), 0);
    ASSERT_TRUE(handler.getAllocatedResourcesForMA(kVerifyJob, readers));
    EXPECT_EQ(ids(readers), "1,3");
    // Readers 1 and 3 were returned and moved to status 2, while reader 2 was not returned and
    // keeps status 0.
    EXPECT_EQ(catalog.text("SELECT group_concat(StreamReaderId || ':' || Status) FROM ArchJobStreamStatus"),
              "1:2,2:0,3:2");
    EXPECT_TRUE(capture.contains("markInitialized after lookup [true]"));
}

TEST_F(ReaderInfo, AReaderTheCatalogueDoesNotNameGetsABareRecord) {
    ReaderHandler handler;
    Readers readers;
    // Reader 2 has a row but no reservation. Asking for it by id yields a record, whereas the
    // unfiltered lookup leaves it out.
    ASSERT_TRUE(handler.getStreamReaderInfo(kVerifyJob, 0, 0, 2, 0, false, readers));
    ASSERT_EQ(ids(readers), "2");
    const AMStreamReaderInfo& bare = readers.at(2);
    EXPECT_EQ(bare.jobId, kVerifyJob);
    EXPECT_EQ(bare.opType, 12);
    EXPECT_EQ(bare.quadrelId, 2);
    // The reader's row names kOtherCopy, yet the bare record carries no copy; only job, kind and
    // deployment are filled in.
    EXPECT_EQ(bare.srcCopy.copyId, 0);
    EXPECT_TRUE(capture.contains("Failed to get StreamReader information for JobId [950] StoragePolicy [0] Copy [0] "
                                 "StreamReader [2] StreamReader Status [0] markInitialized after lookup [false]"));
}

// One row per reader from a scripted procedure: the first row of a reader fills it.
int twoRowsPerReader(zk::db::ProcCall& call) {
    // A row has 34 columns, zero unless set here. Five of them hold text and get empty strings
    // instead of the number.
    const auto row = [](long long reader, long long copy, long long srcRC, long long destRC) {
        DBRowValues values(34, DBValue(0LL));
        for (size_t text : {3u, 5u, 10u, 17u, 21u}) values[text] = std::string();
        values[0] = reader, values[4] = copy, values[15] = srcRC, values[27] = destRC;
        return values;
    };
    // Reader 5's first row has only a destination RC id, 9, and that is enough to count as
    // reserved. Its second row, with source RC id 7, comes too late to change copy 11 to 12.
    // Reader 6 has neither id and adds nothing.
    call.yield(row(5, 11, 0, 9));
    call.yield(row(5, 12, 7, 0));
    call.yield(row(6, 12, 0, 0));
    return 0;
}

TEST_F(ReaderInfo, TheFirstRowWithAReservationFillsAReader) {
    zk::test::ProcedureStandIn standIn("AMChunkVerifyGetReaders", &twoRowsPerReader);
    ReaderHandler handler;
    Readers readers;
    ASSERT_TRUE(handler.getStreamReaderInfo(kVerifyJob, 0, 0, 0, 0, false, readers));
    // Readers 1 and 3 of the fixture are absent because the scripted rows take the place of the
    // catalogue's answer.
    EXPECT_EQ(ids(readers), "5");
    EXPECT_EQ(readers.at(5).srcCopy.copyId, 11);
    // The destination RC id lets the row through but creates no destination entry.
    EXPECT_TRUE(readers.at(5).destCopies.empty());
}

TEST_F(ReaderInfo, AFailedFetchKeepsTheReadersReadSoFar) {
    ReaderHandler handler;
    Readers readers;
    // One fetch succeeds and the following one fails, so the error strikes after reader 1 has been
    // read.
    zk::db::faults::injectAfter(Point::Fetch, 1, kHardError);
    EXPECT_FALSE(handler.getAllocatedResources(kVerifyJob, readers));
    // A false result can come with a filled map, so callers must go by the return value and not by
    // whether readers are present.
    EXPECT_EQ(ids(readers), "1");
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkVerifyGetUninitializedReaders: "));
}

}  // namespace
}  // namespace verifytest
