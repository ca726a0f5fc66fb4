// Stream readers of a recovery job: the catalogue makes one reader of a copy
// per segment with work left, a trial leaves none behind, the creating
// procedure's rows decide the result, error code and pending reason, and
// readers without a reservation can be reserved or removed, all under the
// job lock where the operation takes it.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/recoverreaders/RecoverReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace recovertest {
namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

constexpr const char* kCreateProc = "AMChunkRecoverDDBCreateNewReaders";
constexpr const char* kRemoveProc = "AMChunkRecoverDDBRemoveUnreservedReaders";
constexpr const char* kAvailableProc = "archChunkToRecoverDDBIsReaderAvailableForReservation";

DBRowValues madeReader(long long id) { return {id, 0LL}; }
DBRowValues errorRow(long long code) { return {0LL, code}; }

using Readers = RecoverReadersTest;

TEST_F(Readers, TheCatalogueMakesAReaderPerSegmentWithWorkLeftAndATrialLeavesNone) {
    struct Case {
        const char* name;
        std::function<void()> work;
        int wanted;
        bool trial;
        bool made;
        int errorCode;
        const char* readers;  // afterwards
    };
    const auto twoSegments = [this] { workRow(1, 500, 1), workRow(2, 500, 2, 1, 1); };
    const Case cases[] = {
        {"no work", [] {}, 1, false, false, kNoData, ""},
        {"done work only", [this] { workRow(1, 500, 1, 2); }, 1, false, false, kNoData, ""},
        {"one segment", [this] { workRow(1, 500, 1), workRow(2, 501, 1, 3); }, 5, false, true, 0, "1:20"},
        {"one asked for of two", twoSegments, 1, false, true, 0, "1:20"},
        {"two segments", twoSegments, 5, false, true, 0, "1:20,2:20"},
        {"readers for all work", [this] { workRow(1, 500, 1), readerRow(1); }, 1, false, false, kLimit, "1:20"},
        {"two copies", [this] { workRow(1, 500, 1), workRow(2, 500, 1, 0, 0, kPrimary); }, 5, false, true, 0,
         "1:10,2:20"},
        {"a trial makes nothing", twoSegments, 5, true, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM archChunkToRecoverDDB");
        exec("DELETE FROM ArchJobStreamStatus");
        c.work();
        ReaderHandler handler;
        EXPECT_EQ(handler.createNewReaders(kRecoverJob, c.wanted, c.trial), c.made);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(readers(), c.readers);
    }
}

// The error code is not reset on entry: a call without rows takes the branch
// of the code the handler held before.
TEST_F(Readers, RowsDecideTheResultErrorCodeAndPendingReason) {
    zk::test::ProcedureStandIn standIn(kCreateProc, &scriptedBody);
    struct Case {
        const char* name;
        std::vector<DBRowValues> rows;
        int errorBefore;
        bool made;
        int errorCode;
        int messageId;
        const char* line;
    };
    const Case cases[] = {
        {"two readers", {madeReader(7), errorRow(5), madeReader(8)}, 9, true, 0, 0, "Create StreamReaderId [8]"},
        {"a reader and the limit", {madeReader(7), errorRow(kLimit)}, 0, true, 0, 0, "Create StreamReaderId [7]"},
        {"the limit", {errorRow(kLimit)}, 0, false, kLimit, kLimitMessage,
         "Reach stream reader limitation on current job."},
        {"no rows", {}, 0, false, kNoData, kNoData, "There is no data to be copied."},
        {"no rows after a limit", {}, kLimit, false, kLimit, kLimitMessage,
         "Reach stream reader limitation on current job."},
        {"another code", {errorRow(kHardError)}, 0, false, kNoData, kNoData, "There is no data to be copied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool trial : {false, true}) {
            resetScript();
            g_answers = {c.rows};
            capture.clear();
            ReaderHandler handler;
            handler.setErrorCode(c.errorBefore);
            EXPECT_EQ(handler.createNewReaders(kRecoverJob, 3, trial), c.made);
            EXPECT_EQ(g_inputs, (std::vector<DBRowValues>{{970LL, 3LL}}));
            EXPECT_EQ(handler.getErrorCode(), c.errorCode);
            EXPECT_EQ(handler.messageId(), c.messageId);
            EXPECT_TRUE(capture.contains("Try to get [3] new StreamReader"));
            EXPECT_TRUE(capture.contains(c.line));
        }
    }
}

TEST_F(Readers, ADatabaseErrorAFailedTrialStartOrAHeldLockFailTheCreation) {
    workRow(1, 500, 1);
    ReaderHandler handler;
    zk::db::faults::injectNext(Point::Call, kHardError, kCreateProc);
    EXPECT_FALSE(handler.createNewReaders(kRecoverJob, 1, false));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkRecoverDDBCreateNewReaders: "));

    handler.setMessageId(0);
    zk::db::faults::injectNext(Point::Start, 5);
    EXPECT_FALSE(handler.createNewReaders(kRecoverJob, 1, true));
    EXPECT_EQ(handler.getErrorCode(), 5);
    EXPECT_EQ(handler.messageId(), 0);
    EXPECT_TRUE(capture.contains("Error starting transaction in AMChunkRecoverDDBHandler::createNewReaders: "));
    EXPECT_TRUE(handler.createNewReaders(kRecoverJob, 1, true)) << "the job lock was released";

    zk::test::ForkedHolder holder(jobLockTaker(handler));
    zk::test::FakeClock clock;
    EXPECT_FALSE(handler.createNewReaders(kRecoverJob, 1, false));
    EXPECT_EQ(handler.getErrorCode(), kLockRefused);
    EXPECT_EQ(handler.messageId(), kLockRefused);
    EXPECT_TRUE(capture.contains("Error in requesting lock on current job"));
    EXPECT_EQ(readers(), "");
}

// One more reader is possible when a trial makes one; any failure answers "no data".
TEST_F(Readers, ANewReaderIsPossibleWhenATrialMakesOneAndAnyFailureIsNoData) {
    zk::test::ProcedureStandIn standIn(kCreateProc, &scriptedBody);
    const struct {
        const char* name;
        std::vector<DBRowValues> rows;
        bool fault;
        bool possible;
        int errorCode;
    } cases[] = {
        {"a reader", {madeReader(4)}, false, true, 0},
        {"the limit", {errorRow(kLimit)}, false, false, kNoData},
        {"a database error", {}, true, false, kNoData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetScript();
        g_answers = {c.rows};
        if (c.fault) zk::db::faults::injectNext(Point::Call, kHardError, kCreateProc);
        ReaderHandler handler;
        EXPECT_EQ(handler.isNewStreamReaderPossible(kRecoverJob), c.possible);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
    }
    EXPECT_EQ(readers(), "");
}

TEST_F(Readers, AFailedRepopulationIsACatalogueFailure) {
    zk::db::faults::injectNext(Point::Call, kHardError, "archChunkToRecoverDDBInsert");
    ReaderHandler handler;
    EXPECT_FALSE(handler.repopulate(true));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(capture.contains("Repopulating the volumes to recover did not succeed."));
}

// Readers 1 and 2 hold no reservation, 3 does; reader 1 holds a chunk, reader 3 another.
class UnreservedReaders : public RecoverReadersTest {
protected:
    UnreservedReaders() {
        for (int id : {1, 2, 3}) readerRow(id);
        reserve(3, 9);
        workRow(1, 500, 1, 1, 1);
        workRow(2, 500, 1, 1, 3);
    }
    ReaderHandler handler;
};

TEST_F(UnreservedReaders, RemovalTakesEveryUnreservedReaderOrThoseListedAndFreesTheirWork) {
    const std::vector<int> listed = {2, 3};
    ASSERT_TRUE(handler.removeUnreservedReaders(kRecoverJob, &listed));
    EXPECT_EQ(readers(), "1:20,3:20");
    EXPECT_TRUE(capture.contains(
        "Removed [1] unreserved StreamReaderId <StreamReaderList><StreamReader id = \"2\" /><StreamReader id = \"3\" "
        "/></StreamReaderList>"));
    handler.setErrorCode(5);
    ASSERT_TRUE(handler.removeUnreservedReaders(kRecoverJob, nullptr));
    EXPECT_EQ(handler.getErrorCode(), 0);
    EXPECT_EQ(readers(), "3:20");
    EXPECT_EQ(work(), "1:0:0,2:1:3");
    EXPECT_TRUE(capture.contains("Removed [1] unreserved StreamReaderId <StreamReaderList></StreamReaderList>"));
}

TEST_F(UnreservedReaders, NoRowAnErrorOrAHeldLockFailTheRemoval) {
    {
        zk::test::ProcedureStandIn standIn(kRemoveProc, &scriptedBody);
        const std::vector<int> none;
        EXPECT_FALSE(handler.removeUnreservedReaders(kRecoverJob, &none));
        EXPECT_EQ(g_inputs, (std::vector<DBRowValues>{{970LL, std::string("<StreamReaderList></StreamReaderList>"),
                                                       0LL}}));
        EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
        EXPECT_EQ(handler.messageId(), kDatabaseMessage);
        EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkRecoverDDBRemoveUnreservedReaders: "));
    }
    handler.setErrorCode(0);
    zk::db::faults::injectNext(Point::Call, kHardError, kRemoveProc);
    EXPECT_FALSE(handler.removeUnreservedReaders(kRecoverJob, nullptr));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);

    zk::test::ForkedHolder holder(jobLockTaker(handler));
    zk::test::FakeClock clock;
    EXPECT_FALSE(handler.removeUnreservedReaders(kRecoverJob, nullptr));
    EXPECT_EQ(handler.getErrorCode(), kLockRefused);
    EXPECT_EQ(handler.messageId(), kLockRefused);
    EXPECT_EQ(readers(), "1:20,2:20,3:20");
}

TEST_F(UnreservedReaders, AReaderIsAvailableOnlyForAnAnswerOfOne) {
    EXPECT_TRUE(handler.isReaderAvailableForReservation(kRecoverJob));
    EXPECT_TRUE(capture.contains("Readers are available."));
    reserve(1, 7);
    reserve(2, 8);
    EXPECT_FALSE(handler.isReaderAvailableForReservation(kRecoverJob));
    EXPECT_TRUE(capture.contains("There are no readers available."));

    handler.setErrorCode(7);
    {
        zk::test::ProcedureStandIn standIn(kAvailableProc, &scriptedBody);
        g_answers = {{{1LL, 0LL}}, {{2LL, 0LL}}, {}};
        for (bool available : {true, false, false})
            EXPECT_EQ(handler.isReaderAvailableForReservation(kRecoverJob), available);
        EXPECT_EQ(g_inputs.back(), (DBRowValues{970LL, 1LL}));
    }
    zk::db::faults::injectNext(Point::Call, kHardError, kAvailableProc);
    EXPECT_FALSE(handler.isReaderAvailableForReservation(kRecoverJob));
    EXPECT_TRUE(capture.contains("Failed to check for available readers ["));
    EXPECT_EQ(handler.getErrorCode(), 7);
    EXPECT_EQ(handler.messageId(), 0);
}

}  // namespace
}  // namespace recovertest
