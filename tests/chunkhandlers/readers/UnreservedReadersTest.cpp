// Readers that hold no reservation where replication is its own: a reader is
// reserved once any of its destinations is, and readers of other jobs are
// left alone. What every kind shares is checked by the typed tests of the
// stream readers.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBCatalog.h"
#include "tests/chunkhandlers/readers/ReadersKit.h"
#include "tests/support/RecordingProcedure.h"

namespace replicatetest {
namespace {

class UnreservedReaders : public ReadersTest {
protected:
    UnreservedReaders() { copy(12, kSyncCopy, kPrimary); }
};

TEST_F(UnreservedReaders, AReaderIsAvailableWhileOneHoldsNoReservation) {
    struct Case {
        const char* name;
        std::function<void()> readers;
        bool available;
    };
    const Case cases[] = {
        {"no reader", [] {}, false},
        {"a reader made", [this] { readerRow(1); }, true},
        {"a reserved reader", [this] { readerRow(1), reserveReader(1, 5, 6); }, false},
        {"a reader reserved on its source side only", [this] { readerRow(1), reserveReader(1, 5, 0); }, false},
        // Resource 1 is the lowest id that counts as a reservation, on either side.
        {"a reader reserved by resource 1 on its source side", [this] { readerRow(1), reserveReader(1, 1, 0); }, false},
        {"a reader reserved by resource 1 on its destination side", [this] { readerRow(1), reserveReader(1, 0, 1); },
         false},
        {"one of two destinations reserved",
         [this] { readerRow(1), readerRow(1, 12), reserveReader(1, 0, 6, kDestCopy); }, false},
        {"a reader of another job", [this] { readerRow(1, kDestCopy, kPrimary, 901); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM ArchJobStreamStatus");
        c.readers();
        capture.clear();
        ReaderHandler handler;
        EXPECT_EQ(handler.isReaderAvailableForReservation(kAuxCopyJob), c.available);
        EXPECT_TRUE(capture.contains(c.available ? "Readers are available." : "There are no readers available."));
    }
}

// The question runs under the handler's query time-out.
TEST_F(UnreservedReaders, TheAvailabilityQuestionRunsUnderTheHandlersQueryTimeout) {
    zk::test::ProcedureStandIn question("archChunkToReplicateIsReaderAvailableForReservation",
                                       &zk::test::recordingBody);
    zk::test::g_recordedTimeouts.clear();
    ReaderHandler handler;
    handler.isReaderAvailableForReservation(kAuxCopyJob);
    EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>{handler.getQueryTimeout()});
    EXPECT_NE(handler.getQueryTimeout(), zk::db::defaultQueryTimeout());
}

// Reader 1 is reserved on a destination, 4 on its source only (each by
// resource 1, the lowest id that counts as a reservation), 2 and 3 are not
// (2 holds a chunk, as it does of another job), and 5 belongs to another
// job, as does a reserved reader 3.
TEST_F(UnreservedReaders, OnlyReadersWithoutAReservationAreRemoved) {
    std::vector<int> listed = {1, 3, 3, 4, 7};
    struct Case {
        const char* name;
        std::vector<int>* readerIds;
        const char* left;
        int heldChunks;  // rows still assigned to reader 2
    } const cases[] = {
        {"every unreserved reader", nullptr, "1:11,1:12,4:11", 0},
        {"listed readers", &listed, "1:11,1:12,2:11,4:11", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM ArchJobStreamStatus");
        exec("DELETE FROM ArchChunkToReplicate");
        readerRow(1);
        readerRow(1, 12);
        reserveReader(1, 0, 1, 12);
        readerRow(2);
        readerRow(3);
        readerRow(4);
        reserveReader(4, 1, 0);
        readerRow(5, kDestCopy, kPrimary, 901);
        readerRow(3, kDestCopy, kPrimary, 901);
        reserveReader(3, 7, 8, 0, 0, 0, 901);
        workRow(1, 1, 1, 2);
        workRow(2, 1, 1, 1);
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchFileId, QuadrelId, ArchChunkId, ChunkQuadrelId,"
             " SrcCopyId, DestCopyId, segmentId, Status, streamReaderID) VALUES (901, 1, 2, 3, 2, 10, 11, 1, 1, 2)");
        ReaderHandler handler;
        EXPECT_TRUE(handler.removeUnreservedReaders(kAuxCopyJob, c.readerIds));
        EXPECT_EQ(readers(), c.left);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE JobId = 901"), 2);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE Status = 1 AND streamReaderID = 2"
                                 " AND AdminJobId = 900"),
                  c.heldChunks);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE Status = 1 AND streamReaderID = 1"),
                  1);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE AdminJobId = 901 AND Status = 1"),
                  1);
    }
    EXPECT_TRUE(
        capture.contains("Removed [1] unreserved StreamReaderId <StreamReaderList><StreamReader id = \"1\" />"));
}

}  // namespace
}  // namespace replicatetest
