// Reader creation: the catalogue makes one reader of a source copy per segment
// with work left, and the handler turns the procedure's rows into its result,
// error code and pending reason, under the job lock.
#include <functional>
#include <string>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/readers/ReadersKit.h"

namespace replicatetest {
namespace {

using zk::db::faults::Point;

class CreateReaders : public ReadersTest {
protected:
    CreateReaders() { copy(12, kSyncCopy, kPrimary); }
};

TEST_F(CreateReaders, TheCatalogueMakesAReaderPerSegmentWithWorkLeft) {
    struct Case {
        const char* name;
        std::function<void()> work;
        int wanted;
        bool trial;
        bool made;
        int errorCode;
        const char* readers;  // afterwards
    };
    const Case cases[] = {
        {"no work", [] {}, 1, false, false, kNoData, nullptr},
        {"copied work only", [this] { workRow(1, 1, 2); }, 1, false, false, kNoData, nullptr},
        {"one segment", [this] { workRow(1, 1); }, 1, false, true, 0, "1:11"},
        {"one asked for of two", [this] { workRow(1, 1), workRow(2, 2); }, 1, false, true, 0, "1:11"},
        {"two segments", [this] { workRow(1, 1, 0), workRow(2, 2, 3); }, 5, false, true, 0, "1:11,2:11"},
        {"a reader already", [this] { workRow(1, 1, 1, 1), workRow(2, 2), readerRow(1); }, 5, false, true, 0,
         "1:11,2:11"},
        {"readers for all work", [this] { workRow(1, 1), readerRow(1); }, 1, false, false, kLimit, "1:11"},
        {"a trial makes nothing", [this] { workRow(1, 1); }, 1, true, true, 0, nullptr},
        {"two destinations of one source", [this] { workRow(1, 1), workRow(1, 1, 0, 0, 12); }, 5, false, true, 0,
         "1:11,1:12"},
        {"destinations of two sources", [this] { workRow(1, 1), workRow(1, 1, 0, 0, 12, kDestCopy); }, 5, false,
         true, 0, "1:11,2:12"},
    };
    exec("UPDATE archGroupCopy SET SIDBStoreId = 30 WHERE id = 11");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM ArchChunkToReplicate");
        exec("DELETE FROM ArchJobStreamStatus");
        c.work();
        ReaderHandler handler;
        EXPECT_EQ(handler.createNewReaders(kAuxCopyJob, c.wanted, c.trial), c.made);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(readers(), c.readers ? c.readers : "");
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE Status = 0 AND QuadrelId = 2 AND "
                             "destSIDBStoreId = (CASE DestCopyId WHEN 11 THEN 30 ELSE 0 END)"),
              2);
}

// The error code is not reset on entry: a call without rows after a limit
// takes the limit's branch.
TEST_F(CreateReaders, RowsDecideTheResultErrorCodeAndPendingReason) {
    struct Case {
        const char* name;
        std::vector<zk::db::DBRowValues> rows;
        int errorBefore;
        bool made;
        int errorCode;
        int messageId;
        const char* line;
    };
    const Case cases[] = {
        {"two readers", {madeReader(7), errorRow(5), madeReader(8)}, 9, true, 0, 0, "Create StreamReaderId [8]"},
        {"the limit", {errorRow(kLimit)}, 0, false, kLimit, kLimitMessage,
         "Reach stream reader limitation on current job."},
        {"no rows", {}, 0, false, kNoData, kNoData, "There is no data to be copied."},
        {"no rows after a limit", {}, kLimit, false, kLimit, kLimitMessage,
         "Reach stream reader limitation on current job."},
        {"a row with neither", {errorRow(0)}, 0, false, kNoData, kNoData, "There is no data to be copied."},
    };
    zk::test::ProcedureStandIn standIn("AMChunkReplicateCreateNewReaders", &scriptedCreateBody);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_createAnswers = {c.rows};
        g_createInputs.clear();
        capture.clear();
        ReaderHandler handler;
        handler.setErrorCode(c.errorBefore);
        EXPECT_EQ(handler.createNewReaders(kAuxCopyJob, 3, false), c.made);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.messageId);
        EXPECT_TRUE(capture.contains(c.line));
        ASSERT_EQ(g_createInputs.size(), 1u);
        EXPECT_EQ(g_createInputs[0], (zk::db::DBRowValues{900LL, std::string(), 0LL, 0LL, 3LL, 0LL}));
    }
}

TEST_F(CreateReaders, ADatabaseErrorAfterAReaderFailsAndKeepsTheReader) {
    workRow(1, 1);
    workRow(2, 2);
    ReaderHandler handler;
    zk::db::faults::injectAfter(Point::Fetch, 1, kHardError);
    EXPECT_FALSE(handler.createNewReaders(kAuxCopyJob, 2, false));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(capture.contains("Error in stored procedure AMChunkReplicateCreateNewReaders: "));
    EXPECT_EQ(readers(), "1:11,2:11");
}

TEST_F(CreateReaders, NothingIsMadeWhileAnotherProcessHoldsTheJobLock) {
    workRow(1, 1);
    ReaderHandler handler;
    zk::test::ForkedHolder holder(jobLockTaker(handler));
    zk::test::FakeClock clock;
    EXPECT_FALSE(handler.createNewReaders(kAuxCopyJob, 1, false));
    EXPECT_EQ(handler.getErrorCode(), kLockRefused);
    EXPECT_EQ(handler.messageId(), kLockRefused);
    EXPECT_EQ(clock.sleptMillis(), 300000u);
    EXPECT_TRUE(capture.contains("Error in requesting lock on current job"));
    EXPECT_EQ(readers(), "");
}

}  // namespace
}  // namespace replicatetest
