#include "platform/jobs/EvTask.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

class SchedulesTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        EvTask::clearSubmitted();
        // Policy 10: task 57 disabled, no plan; policy 11: task 58 enabled in
        // plan 1 (its later task 61 is the second); policy 12: a disabled value
        // of 2; policy 13: none.
        sql("INSERT INTO TM_Task (taskId, taskType, archGroupId, disabled, planId) VALUES "
            "(57, 2, 10, 1, 0), (58, 2, 11, 0, 1), (59, 2, 12, 2, 0), (60, 1, 13, 0, 0), (61, 2, 11, 1, 0);");
    }
    void TearDown() override { EvTask::clearSubmitted(); }
};

TEST_F(SchedulesTest, DefaultScheduleStatus) {
    // The starting values differ from the expected ones, so an output that was never written would
    // be noticed.
    int task = -1;
    bool enabled = true, plan = true;
    EXPECT_EQ(hx.GetDefaultSnapToTapeScheduleStatus(10, task, enabled, plan, nullptr), 0);
    EXPECT_EQ(task, 57);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(plan);
    EXPECT_EQ(hx.GetDefaultSnapToTapeScheduleStatus(11, task, enabled, plan, nullptr), 0);
    EXPECT_EQ(task, 58);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(plan);
    // Policy 13 has only task 60, of type 1, which does not count. The outputs are reset, not left
    // over from policy 11.
    EXPECT_EQ(hx.GetDefaultSnapToTapeScheduleStatus(13, task, enabled, plan, nullptr), 100);
    EXPECT_EQ(task, 0);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(plan);
}

TEST_F(SchedulesTest, StatusReadFailureLeavesTheSwitches) {
    int task = -1;
    bool enabled = true, plan = true;
    injectFetchFault(2011);
    EXPECT_EQ(hx.GetDefaultSnapToTapeScheduleStatus(10, task, enabled, plan, nullptr), 2011);
    // On a read error the task id is zeroed but both switches keep the caller's values, so only
    // the return code tells that they are stale.
    EXPECT_EQ(task, 0);
    EXPECT_TRUE(enabled && plan);
    EXPECT_TRUE(capture.contains("ArMgrHX::GetDefaultSnapToTapeScheduleStatus: DB error[2011] for archGroupId[10]"));
}

TEST_F(SchedulesTest, OperationSendsOneTaskRequest) {
    EXPECT_EQ(hx.PerformOpOnSchedule(57, 1), 0);
    auto submitted = EvTask::submitted();
    ASSERT_EQ(submitted.size(), 1u);
    // Compared as a whole string, so a change in field order or punctuation fails here too.
    EXPECT_EQ(submitted[0].request, "{12.105|3.3=[{18.43|0.0=57;},];4.4=1;10.10=1;}");
    EXPECT_EQ(submitted[0].userId, 1u);
    EXPECT_EQ(hx.getErrorCode(), 0);
}

TEST_F(SchedulesTest, JobManagerErrorIsReturned) {
    EvTask::failNext(7, "refused");
    EXPECT_EQ(hx.PerformOpOnSchedule(57, 3), 7);
    // The caller gets the job manager's own code 7, while the manager object stores a different
    // one.
    EXPECT_EQ(hx.getErrorCode(), 0x23000507);
    EXPECT_TRUE(capture.contains("Error [7] in performing Op [3] on taskId [57]"));
}

}  // namespace
