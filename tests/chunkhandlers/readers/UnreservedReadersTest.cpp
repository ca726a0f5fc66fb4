// Readers that hold no reservation: whether the resource manager can reserve
// one, and their removal, all of them or those of a list.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/readers/ReadersKit.h"
#include "tests/support/RecordingProcedure.h"

namespace replicatetest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

class UnreservedReaders : public ReadersTest {
protected:
    UnreservedReaders() {
        copy(12, kSyncCopy, kPrimary);
        zk::test::g_recordedInputs.clear();
    }
    ~UnreservedReaders() override { zk::test::g_recordedAnswer.clear(); }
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

// Every failure is a logged false that leaves the handler's error state alone.
TEST_F(UnreservedReaders, AvailabilityAnswersOtherThanOneAndFailuresAreFalse) {
    struct Case {
        const char* name;
        DBRowValues answer;
        bool fails;
        const char* line;
    } const cases[] = {
        {"answer 2", {2LL, 0LL}, false, "There are no readers available."},
        {"no row", {}, false, "There are no readers available."},
        {"a database error", {1LL, 0LL}, true, "Failed to check for available readers ["},
    };
    zk::test::ProcedureStandIn standIn("archChunkToReplicateIsReaderAvailableForReservation",
                                       &zk::test::recordingBody);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zk::test::g_recordedAnswer = c.answer;
        zk::test::g_recordedInputs.clear();
        if (c.fails)
            zk::db::faults::injectNext(Point::Call, kHardError, "archChunkToReplicateIsReaderAvailableForReservation");
        capture.clear();
        ReaderHandler handler;
        handler.setErrorCode(77);
        handler.setMessageId(78);
        EXPECT_FALSE(handler.isReaderAvailableForReservation(kAuxCopyJob));
        EXPECT_TRUE(capture.contains(c.line));
        EXPECT_EQ(handler.getErrorCode(), 77);
        EXPECT_EQ(handler.messageId(), 78);
        if (!c.fails) EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<DBRowValues>{{900LL, 1LL}}));
    }
}

TEST_F(UnreservedReaders, TheListNamesTheReadersToRemove) {
    std::vector<int> none, two = {4, 9};
    struct Case {
        const char* name;
        std::vector<int>* readerIds;
        const char* list;
    } const cases[] = {
        {"no list", nullptr, "<StreamReaderList></StreamReaderList>"},
        {"an empty list", &none, "<StreamReaderList></StreamReaderList>"},
        {"two readers", &two,
         "<StreamReaderList><StreamReader id = \"4\" /><StreamReader id = \"9\" /></StreamReaderList>"},
    };
    zk::test::ProcedureStandIn standIn("AMChunkReplicateRemoveUnreservedReaders", &zk::test::recordingBody);
    zk::test::g_recordedAnswer = {3LL, 0LL};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zk::test::g_recordedInputs.clear();
        capture.clear();
        ReaderHandler handler;
        handler.setErrorCode(5);
        EXPECT_TRUE(handler.removeUnreservedReaders(kAuxCopyJob, c.readerIds));
        EXPECT_EQ(handler.getErrorCode(), 0);
        EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<DBRowValues>{{900LL, std::string(c.list), 0LL}}));
        EXPECT_TRUE(capture.contains(std::string("Removed [3] unreserved StreamReaderId ") + c.list));
    }
}

// Reader 1 is reserved, 2 and 3 are not (2 holds a chunk), and 5 belongs to another job.
TEST_F(UnreservedReaders, OnlyReadersWithoutAReservationAreRemoved) {
    std::vector<int> listed = {1, 3, 3, 7};
    struct Case {
        const char* name;
        std::vector<int>* readerIds;
        const char* left;
        int heldChunks;  // rows still assigned to reader 2
    } const cases[] = {
        {"every unreserved reader", nullptr, "1:11,1:12", 0},
        {"listed readers", &listed, "1:11,1:12,2:11", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM ArchJobStreamStatus");
        exec("DELETE FROM ArchChunkToReplicate");
        readerRow(1);
        readerRow(1, 12);
        reserveReader(1, 0, 6, 12);
        readerRow(2);
        readerRow(3);
        readerRow(5, kDestCopy, kPrimary, 901);
        workRow(1, 1, 1, 2);
        workRow(2, 1, 1, 1);
        ReaderHandler handler;
        EXPECT_TRUE(handler.removeUnreservedReaders(kAuxCopyJob, c.readerIds));
        EXPECT_EQ(readers(), c.left);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE JobId = 901"), 1);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE Status = 1 AND streamReaderID = 2"),
                  c.heldChunks);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE Status = 1 AND streamReaderID = 1"),
                  1);
    }
    EXPECT_TRUE(
        capture.contains("Removed [1] unreserved StreamReaderId <StreamReaderList><StreamReader id = \"1\" />"));
}

TEST_F(UnreservedReaders, RemovalFailsWithoutItsRowOrTheJobLock) {
    readerRow(2);
    struct Case {
        const char* name;
        bool lockHeld;
        int errorCode;
        const char* line;
    } const cases[] = {
        {"no row", false, kDatabaseError, "Error in stored procedure AMChunkReplicateRemoveUnreservedReaders: "},
        {"the lock held elsewhere", true, kLockRefused, "Error in requesting lock on current job"},
    };
    zk::test::ProcedureStandIn standIn("AMChunkReplicateRemoveUnreservedReaders", &zk::test::recordingBody);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        ReaderHandler handler;
        std::optional<zk::test::ForkedHolder> holder;
        if (c.lockHeld) holder.emplace(jobLockTaker(handler));
        zk::test::FakeClock clock;
        EXPECT_FALSE(handler.removeUnreservedReaders(kAuxCopyJob, nullptr));
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.errorCode == kDatabaseError ? kDatabaseMessage : kLockRefused);
        EXPECT_TRUE(capture.contains(c.line));
        EXPECT_EQ(clock.sleptMillis(), c.lockHeld ? 300000u : 0u);
    }
}

}  // namespace
}  // namespace replicatetest
