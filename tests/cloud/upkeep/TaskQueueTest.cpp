// The media manager's task queue.
#include <gtest/gtest.h>

#include "platform/db/DBtran.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMTaskDB.h"
#include "tests/support/TestCatalog.h"

namespace {

// Adds tasks to the queue with and without a caller's transaction, then reads them back from the
// catalogue. insertTask returns the new task's id, or -1 with the reason left in getErrorCode.
TEST(TaskQueue, QueuesTasksWithTheirTextsAndIds) {
    zk::test::TestCatalog catalog;
    MMDebug debug;
    MMTaskDB tasks(debug);
    const int first = tasks.insertTask(3, "<r type=\"30.3182\"/>", 0, nullptr);
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    const int second = tasks.insertTask(5, "x'y", 2, &tran);
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(catalog.text("SELECT TaskText FROM MMTask WHERE TaskId = " + std::to_string(first) + " AND TaskType = 3"),
              "<r type=\"30.3182\"/>");
    // The doubled quote is SQL's way of writing one quote, so this looks for x'y exactly as it was
    // passed in.
    EXPECT_EQ(catalog.scalar("SELECT Flags FROM MMTask WHERE TaskType = 5 AND TaskText = 'x''y'"), 2);
}

TEST(TaskQueue, AFailedInsertGivesMinusOneAndItsCode) {
    zk::test::TestCatalog catalog;
    MMDebug debug;
    MMTaskDB tasks(debug);
    // Only the next insert fails; the one after it succeeds and sets the error code back to 0.
    MMTaskDB::failNextInsert(1025, "busy");
    EXPECT_EQ(tasks.insertTask(3, "t", 0, nullptr), -1);
    EXPECT_EQ(tasks.getErrorCode(), 1025);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM MMTask"), 0);
    EXPECT_GT(tasks.insertTask(3, "t", 0, nullptr), 0);
    EXPECT_EQ(tasks.getErrorCode(), 0);
}

}  // namespace
