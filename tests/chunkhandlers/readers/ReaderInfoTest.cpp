// The replication handler's reader look-up procedure: its rows of each reader
// and destination copy, filtered by policy, copy, reader and reservation. The
// records the handler makes of them are checked by the typed tests of the
// stream readers.
#include <map>
#include <string>
#include <vector>

#include "Db/Proc/AMChunkReplicateGetReaders.h"
#include "tests/chunkhandlers/readers/ReadersKit.h"
#include "tests/support/RecordingProcedure.h"

namespace replicatetest {
namespace {

// A reader with destination copies 11 and 12 reserved in full (1), one not
// reserved yet (2), one whose destination stream is not reserved (3), and one
// with its destination stream only (4); job 901 has a reader 1 of its own.
class ReaderInfo : public ReadersTest {
protected:
    ReaderInfo() {
        copy(12, kSyncCopy, kPrimary);
        readerRow(1);
        readerRow(1, 12);
        reserveReader(1, 70, 71);
        readerRow(2);
        readerRow(3);
        reserveReader(3, 5, 0);
        readerRow(4);
        reserveReader(4, 0, 9);
        readerRow(1, kDestCopy, kPrimary, 901);
        reserveReader(1, 80, 81, 0, 0, 0, 901);
    }

    // "reader:destination" of every row the procedure gives.
    std::string procedureRows(int policy, int copyId, int readerId, int status, int markInitialized = 0) {
        AMChunkReplicateGetReaders procedure(nullptr);
        procedure.setValues(kAuxCopyJob, policy, copyId, readerId, status, markInitialized);
        std::string rows;
        int fetched = 0;
        while (getNextRow(procedure, &fetched, -1, 0) == 0)
            rows += (rows.empty() ? "" : ",") + std::to_string(procedure.getDataPtr()->o_StreamReaderId) + ":" +
                    std::to_string(procedure.getDataPtr()->o_DestCopyId);
        return rows;
    }
};

TEST_F(ReaderInfo, TheProcedureFiltersByPolicyCopyReaderAndReservation) {
    struct Case {
        int policy, copyId, readerId, status;
        const char* rows;
    } const cases[] = {
        {0, 0, 0, 0, "1:11,1:12,2:11,3:11,4:11"},
        {0, 0, 0, 1, "1:11,1:12,3:11,4:11"},
        {kPolicy, 0, 0, 0, "1:11,1:12,2:11,3:11,4:11"},
        {2, 0, 0, 0, ""},
        {0, 12, 0, 0, "1:12"},
        {0, 0, 3, 0, "3:11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(procedureRows(c.policy, c.copyId, c.readerId, c.status), c.rows)
            << c.policy << " " << c.copyId << " " << c.readerId << " " << c.status;
}

// Created and reserved rows of the job's readers become initialized, job 901's stay.
TEST_F(ReaderInfo, MarkingTakesTheCreatedAndReservedRowsOfTheJobOnly) {
    procedureRows(0, 0, 0, 0, 1);
    EXPECT_EQ(catalog.text("SELECT group_concat(JobId || ':' || StreamReaderId || ':' || DestCopyId || ':' || Status) "
                           "FROM (SELECT * FROM ArchJobStreamStatus ORDER BY JobId, StreamReaderId, DestCopyId)"),
              "900:1:11:2,900:1:12:2,900:2:11:2,900:3:11:2,900:4:11:2,901:1:11:1");
}

// The handler's look-up, in each of its forms, runs under its query time-out.
TEST_F(ReaderInfo, TheLookUpRunsUnderTheHandlersQueryTimeout) {
    zk::test::ProcedureStandIn lookUp("AMChunkReplicateGetReaders", &zk::test::recordingBody);
    zk::test::g_recordedTimeouts.clear();
    ReaderHandler handler;
    std::map<int, AMStreamReaderInfo> readers;
    EXPECT_TRUE(handler.getStreamReaderInfo(kAuxCopyJob, 0, 0, 0, 0, false, readers));
    EXPECT_TRUE(handler.getAllocatedResources(kAuxCopyJob, readers));
    EXPECT_TRUE(handler.getAllocatedResourcesForMA(kAuxCopyJob, readers));
    EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>(3, handler.getQueryTimeout()));
    EXPECT_NE(handler.getQueryTimeout(), zk::db::defaultQueryTimeout());
}

}  // namespace
}  // namespace replicatetest
