// Reader information: the catalogue's rows of each reader and destination copy
// become reader records with their source and destination reservations.
#include <map>
#include <string>

#include "Db/Proc/AMChunkReplicateGetReaders.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/readers/ReadersKit.h"
#include "tests/support/RecordingProcedure.h"

namespace replicatetest {
namespace {

using zk::db::DBRowValues;
using Readers = std::map<int, AMStreamReaderInfo>;

// A reader with destination copies 11 and 12 reserved in full (1), one not
// reserved yet (2), and one whose destination stream is not reserved (3).
class ReaderInfo : public ReadersTest {
protected:
    ReaderInfo() {
        copy(12, kSyncCopy, kPrimary);
        exec("UPDATE archGroupCopy SET flags = 4, dedupeFlags = 8, maxMultiplex = 3 WHERE id = 10");
        exec("UPDATE archGroupCopy SET flags = 5, dedupeFlags = 262144, maxMultiplex = 2, encType = 3, "
             "encKeyLen = 256 WHERE id = 11");
        exec("INSERT INTO APP_Client (id, name) VALUES (21, 'maSource'), (22, 'maDest')");
        exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (40, 3), (41, 1)");
        exec("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (52, 41), (50, 40), (51, 41)");
        for (int dest : {kDestCopy, 12}) {
            readerRow(1, dest);
            exec("UPDATE ArchJobStreamStatus SET Status = 1, SrcStreamNum = 2, SrcReservationId = 60, SrcRCId = 70, "
                 "SrcMAId = 21, SrcDrivePoolId = 40, DestStreamNum = 3, DestReservationId = 61, DestRCId = 71 + " +
                 std::to_string(dest) + ", DestMAId = 22, DestDrivePoolId = 41, SegmentId = 4 WHERE StreamReaderId = 1 "
                 "AND DestCopyId = " + std::to_string(dest));
        }
        readerRow(2);
        readerRow(3);
        reserveReader(3, 5, 0);
    }

    // "reader:destination" of every row the procedure gives.
    std::string procedureRows(int policy, int copyId, int readerId, int status) {
        AMChunkReplicateGetReaders procedure(nullptr);
        procedure.setValues(kAuxCopyJob, policy, copyId, readerId, status, 0);
        std::string rows;
        int fetched = 0;
        while (getNextRow(procedure, &fetched, -1, 0) == 0)
            rows += (rows.empty() ? "" : ",") + std::to_string(procedure.getDataPtr()->o_StreamReaderId) + ":" +
                    std::to_string(procedure.getDataPtr()->o_DestCopyId);
        return rows;
    }
    // "reader:destination" of a map.
    static std::string mapRows(const Readers& readers) {
        std::string rows;
        for (const auto& [id, reader] : readers)
            for (const auto& [dest, reservation] : reader.destCopies)
                rows += (rows.empty() ? "" : ",") + std::to_string(id) + ":" + std::to_string(dest);
        return rows;
    }
};

TEST_F(ReaderInfo, ReservationsFillTheReaderRecords) {
    ReaderHandler handler;
    Readers readers;
    ASSERT_TRUE(handler.getAllocatedResources(kAuxCopyJob, readers));
    EXPECT_EQ(mapRows(readers), "1:11,1:12,3:11");
    const AMStreamReaderInfo& reader = readers.at(1);
    const AMCopyReservationInfo &source = reader.srcCopy, &dest = reader.destCopies.at(kDestCopy);
    EXPECT_EQ(reader.storagePolicyName, "SP1");
    EXPECT_EQ(source.copyName, "copy10");
    EXPECT_EQ(source.mediaAgentName, "maSource");
    EXPECT_EQ(dest.copyName, "copy11");
    EXPECT_EQ(dest.mediaAgentName, "maDest");
    struct Field {
        const char* name;
        int value, expected;
    } const fields[] = {
        {"reader", reader.streamReaderId, 1}, {"job", reader.jobId, kAuxCopyJob}, {"operation type", reader.opType, 37},
        {"deployment", reader.quadrelId, 2}, {"status", reader.status, 1}, {"segment", reader.currentSegmentId, 4},
        {"policy", reader.storagePolicyId, kPolicy},
        {"source copy", source.copyId, kPrimary}, {"source flags", source.copyFlags, 4},
        {"source dedupe flags", source.dedupeFlags, 8}, {"source stream", source.streamNum, 2},
        {"source media agent", source.mediaAgentId, 21}, {"source drive pool", source.drivePoolId, 40},
        {"source pool type", source.drivePoolType, 3}, {"source media group", source.mediaGroupId, 50},
        {"source reservation", source.reservationId, 60}, {"source RC id", source.rcId, 70},
        {"source multiplexing", source.maxMultiplex, 3}, {"source encryption", source.encType, 0},
        {"source key length", source.encKeyLen, 0}, {"source's source RC id", source.srcRCId, 0},
        {"source spare", source.spareInt, 0},
        {"destination copy", dest.copyId, kDestCopy}, {"destination flags", dest.copyFlags, 5},
        {"destination dedupe flags", dest.dedupeFlags, 262144}, {"destination stream", dest.streamNum, 3},
        {"destination media agent", dest.mediaAgentId, 22}, {"destination drive pool", dest.drivePoolId, 41},
        {"destination pool type", dest.drivePoolType, 1}, {"destination media group", dest.mediaGroupId, 51},
        {"destination reservation", dest.reservationId, 61}, {"destination RC id", dest.rcId, 82},
        {"paired source RC id", dest.srcRCId, 70}, {"destination encryption", dest.encType, 3},
        {"destination key length", dest.encKeyLen, 256}, {"destination multiplexing", dest.maxMultiplex, 2},
        {"destination spare", dest.spareInt, 0},
        // A source stream alone is a reservation.
        {"reader 3's paired source", readers.at(3).destCopies.at(kDestCopy).srcRCId, 5},
    };
    for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
}

TEST_F(ReaderInfo, TheProcedureFiltersByPolicyCopyReaderAndReservation) {
    struct Case {
        int policy, copyId, readerId, status;
        const char* rows;
    } const cases[] = {
        {0, 0, 0, 0, "1:11,1:12,2:11,3:11"}, {0, 0, 0, 1, "1:11,1:12,3:11"}, {kPolicy, 0, 0, 0, "1:11,1:12,2:11,3:11"},
        {2, 0, 0, 0, ""},                    {0, 12, 0, 0, "1:12"},          {0, 0, 3, 0, "3:11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(procedureRows(c.policy, c.copyId, c.readerId, c.status), c.rows)
            << c.policy << " " << c.copyId << " " << c.readerId << " " << c.status;
}

// The media agents' form marks the readers it hands out initialized; the
// other form leaves them as they are.
TEST_F(ReaderInfo, AllocatedResourceFormsAskForReservedReaders) {
    struct Case {
        bool forMediaAgents;
        const char* statuses;  // of readers 1, 2, 3 afterwards
    } const cases[] = {{false, "1,0,1"}, {true, "2,0,2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forMediaAgents);
        ReaderHandler handler;
        Readers readers;
        ASSERT_TRUE(c.forMediaAgents ? handler.getAllocatedResourcesForMA(kAuxCopyJob, readers)
                                     : handler.getAllocatedResources(kAuxCopyJob, readers));
        EXPECT_EQ(mapRows(readers), "1:11,1:12,3:11");
        EXPECT_EQ(catalog.text("SELECT group_concat(Status) FROM (SELECT MAX(Status) AS Status FROM "
                               "ArchJobStreamStatus GROUP BY StreamReaderId ORDER BY StreamReaderId)"),
                  c.statuses);
    }
    zk::test::ProcedureStandIn standIn("AMChunkReplicateGetReaders", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    ReaderHandler handler;
    Readers readers;
    handler.getAllocatedResources(kAuxCopyJob, readers);
    handler.getAllocatedResourcesForMA(kAuxCopyJob, readers);
    EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<DBRowValues>{{900LL, 0LL, 0LL, 0LL, 1LL, 0LL},
                                                                     {900LL, 0LL, 0LL, 0LL, 1LL, 1LL}}));
}

// Rows of the scripted procedure: a reader, its destination copy, the two RC
// ids, and a name that tells the rows apart.
std::vector<DBRowValues> g_readerRows;

DBRowValues readerProcedureRow(long long reader, long long dest, long long srcRC, long long destRC,
                               const std::string& name) {
    DBRowValues row(zkfam::AMChunkReplicateGetReaders_columnCount, 0LL);
    namespace Col = zkfam::AMChunkReplicateGetReaders_col;
    row[Col::o_StreamReaderId] = reader;
    row[Col::o_SrcCopyId] = 10LL;
    row[Col::o_SrcCopyName] = name;
    row[Col::o_SrcRCId] = srcRC;
    row[Col::o_DestCopyId] = dest;
    row[Col::o_DestCopyName] = name;
    row[Col::o_DestRCId] = destRC;
    return row;
}

int scriptedReadersBody(zk::db::ProcCall& call) {
    for (const DBRowValues& row : g_readerRows) call.yield(row);
    return 0;
}

TEST_F(ReaderInfo, TheFirstRowWinsAndAnAskedReaderAlwaysHasAnEntry) {
    zk::test::ProcedureStandIn standIn("AMChunkReplicateGetReaders", &scriptedReadersBody);
    g_readerRows = {readerProcedureRow(1, 11, 5, 0, "first"), readerProcedureRow(1, 12, 5, 6, "second"),
                    readerProcedureRow(1, 11, 7, 8, "again"), readerProcedureRow(2, 11, 0, 0, "none")};
    ReaderHandler handler;
    Readers readers;
    readers[99].streamReaderId = 99;  // an old entry goes
    ASSERT_TRUE(handler.getStreamReaderInfo(kAuxCopyJob, 0, 0, 0, 0, false, readers));
    EXPECT_EQ(mapRows(readers), "1:11,1:12");
    EXPECT_EQ(readers.at(1).srcCopy.copyName, "first");
    EXPECT_EQ(readers.at(1).destCopies.at(11).copyName, "first");
    EXPECT_EQ(readers.at(1).destCopies.at(11).rcId, 0);
    EXPECT_EQ(readers.at(1).destCopies.at(11).srcRCId, 5);
    EXPECT_EQ(readers.at(1).destCopies.at(12).rcId, 6);

    g_readerRows = {readerProcedureRow(3, 11, 0, 0, "unreserved")};
    struct Case {
        int readerId;
        size_t entries;
    } const cases[] = {{0, 0}, {12, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readerId);
        capture.clear();
        ASSERT_TRUE(handler.getStreamReaderInfo(kAuxCopyJob, 0, 0, c.readerId, 0, false, readers));
        EXPECT_EQ(readers.size(), c.entries);
        EXPECT_EQ(capture.contains("Failed to get StreamReader information for JobId [900] StoragePolicy [0] Copy "
                                   "[0] StreamReader [12] StreamReader Status [0] markInitialized after lookup "
                                   "[false]"),
                  c.entries == 1);
    }
    const AMStreamReaderInfo& minimal = readers.at(12);
    EXPECT_EQ(minimal.streamReaderId, 12);
    EXPECT_EQ(minimal.jobId, kAuxCopyJob);
    EXPECT_EQ(minimal.opType, 37);
    EXPECT_EQ(minimal.quadrelId, 2);
    EXPECT_EQ(minimal.status, 0);
    EXPECT_FALSE(minimal.srcCopy.initialized());
    EXPECT_TRUE(minimal.destCopies.empty());
}

TEST_F(ReaderInfo, ADatabaseErrorFailsWithTheReadersReadBeforeIt) {
    ReaderHandler handler;
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 2, kHardError);
    Readers readers;
    EXPECT_FALSE(handler.getAllocatedResources(kAuxCopyJob, readers));
    EXPECT_EQ(mapRows(readers), "1:11,1:12");
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkReplicateGetUninitializedReaders: "));
}

}  // namespace
}  // namespace replicatetest
