// Readers without a reservation: whether the job has one its resource manager
// may reserve, and their removal (all, or those listed), which gives the work
// they held back to the next reader.
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/sfreaders/SFReadersKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace sftest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

// Readers 1 and 2 hold no reservation, 3 does; reader 1 holds a chunk.
class UnreservedReaders : public SFReadersTest {
protected:
    // Chunk 1 belongs to unreserved reader 1 and chunk 2 to reserved reader 3, so a removal must
    // free the first and leave the second alone.
    UnreservedReaders() {
        for (int id : {1, 2, 3}) readerRow(id);
        reserve(3, 9, 10);
        workRow(1, 1, kPrimary, 1, 1);
        workRow(2, 1, kPrimary, 1, 3);
    }
    // The recorded inputs and answer are globals that outlive a test; left filled, they would
    // reach the next test that uses the recording body.
    ~UnreservedReaders() override {
        zk::test::g_recordedInputs.clear();
        zk::test::g_recordedAnswer.clear();
    }
    // One "chunk:status:reader" entry per row; the inner query sorts by chunk id so that the
    // joined text can be compared as a whole.
    std::string work() const {
        return catalog.text("SELECT group_concat(ArchChunkId || ':' || Status || ':' || streamReaderID) FROM "
                            "(SELECT * FROM ArchChunkToReplicate ORDER BY ArchChunkId)");
    }
    ReaderHandler handler;
};

// A reader goes only if it is unreserved and, when a list is given, also listed: of 2 and 3 only 2
// goes, since 3 is reserved, and unlisted reader 1 stays.
TEST_F(UnreservedReaders, RemovalTakesEveryUnreservedReaderOrThoseListed) {
    const std::vector<int> listed = {2, 3};
    ASSERT_TRUE(handler.removeUnreservedReaders(kSFJob, &listed));
    EXPECT_EQ(readers(), "1:10:20,3:10:20");
    // The count is of readers removed, while the list repeats what was asked for, reserved reader
    // 3 included.
    EXPECT_TRUE(capture.contains(
        "Removed [1] unreserved StreamReaderId <StreamReaderList><StreamReader id = \"2\" /><StreamReader id = \"3\" "
        "/></StreamReaderList>"));
    // The stale code 5 shows that a successful removal resets the error code to 0.
    handler.setErrorCode(5);
    ASSERT_TRUE(handler.removeUnreservedReaders(kSFJob, nullptr));
    EXPECT_EQ(handler.getErrorCode(), 0);
    EXPECT_EQ(readers(), "3:10:20");
    // Chunk 1 is back to status 0 with reader 0, ready for another reader; chunk 2 stays with
    // reader 3.
    EXPECT_EQ(work(), "1:0:0,2:1:3");
    EXPECT_TRUE(capture.contains("Removed [1] unreserved StreamReaderId <StreamReaderList></StreamReaderList>"));
}

TEST_F(UnreservedReaders, NoRowAnErrorOrAHeldLockFailTheRemoval) {
    {
        zk::test::ProcedureStandIn standIn("AMChunkSynFullRemoveUnreservedReaders", &zk::test::recordingBody);
        const std::vector<int> none;
        EXPECT_FALSE(handler.removeUnreservedReaders(kSFJob, &none));
        // An empty vector yields the same list text as a null pointer does.
        EXPECT_EQ(zk::test::g_recordedInputs,
                  (std::vector<DBRowValues>{{960LL, std::string("<StreamReaderList></StreamReaderList>"), 0LL}}));
        EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
        EXPECT_EQ(handler.messageId(), kDatabaseMessage);
        EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkSynFullRemoveUnreservedReaders: "));
    }
    // Cleared so that the code expected below can come only from the injected fault.
    handler.setErrorCode(0);
    zk::db::faults::injectNext(Point::Call, kHardError, "AMChunkSynFullRemoveUnreservedReaders");
    EXPECT_FALSE(handler.removeUnreservedReaders(kSFJob, nullptr));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);

    zk::test::ForkedHolder holder(jobLockTaker(handler, kSFJob));
    zk::test::FakeClock clock;
    EXPECT_FALSE(handler.removeUnreservedReaders(kSFJob, nullptr));
    EXPECT_EQ(handler.getErrorCode(), kLockRefused);
    EXPECT_EQ(handler.messageId(), kLockRefused);
    // None of the three failures has removed a reader.
    EXPECT_EQ(readers(), "1:10:20,2:10:20,3:10:20");
}

TEST_F(UnreservedReaders, AReaderIsAvailableOnlyForAnAnswerOfOne) {
    EXPECT_TRUE(handler.isReaderAvailableForReservation(kSFJob));
    EXPECT_TRUE(capture.contains("Readers are available."));
    reserve(1, 7, 8);
    reserve(2, 8, 9);
    EXPECT_FALSE(handler.isReaderAvailableForReservation(kSFJob));
    EXPECT_TRUE(capture.contains("There are no readers available."));

    zk::test::ProcedureStandIn standIn("archChunkToSFIsReaderAvailableForReservation", &zk::test::recordingBody);
    // The first value alone decides: {1, 5} still means available, while {2, 0} and an answer
    // without a row do not.
    const struct {
        DBRowValues answer;
        bool available;
    } cases[] = {{{1LL, 0LL}, true}, {{2LL, 0LL}, false}, {{1LL, 5LL}, true}, {{}, false}};
    for (const auto& c : cases) {
        zk::test::g_recordedAnswer = c.answer;
        EXPECT_EQ(handler.isReaderAvailableForReservation(kSFJob), c.available);
    }
    EXPECT_EQ(zk::test::g_recordedInputs.back(), (DBRowValues{960LL, 1LL}));

    // Unlike a failed removal, a failed check leaves the handler's error code as it was, here 7,
    // and sets no message; the false result looks like "no readers", and only the log tells them
    // apart.
    handler.setErrorCode(7);
    zk::db::faults::injectNext(Point::Call, kHardError, "archChunkToSFIsReaderAvailableForReservation");
    EXPECT_FALSE(handler.isReaderAvailableForReservation(kSFJob));
    EXPECT_TRUE(capture.contains("Failed to check for available readers ["));
    EXPECT_EQ(handler.getErrorCode(), 7);
    EXPECT_EQ(handler.messageId(), 0);
}

}  // namespace
}  // namespace sftest
