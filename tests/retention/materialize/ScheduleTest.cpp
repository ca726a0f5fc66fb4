// Updating the property keeps the policy's default backup copy schedule in
// step with its enabled flag; failures raise events and keep the update.
#include <regex>
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/EvDebug.h"
#include "retention/materialize/DefaultBackupCopySchedule.h"
#include "tests/retention/materialize/MaterializeTest.h"

namespace materializetest {
namespace {

class MaterializeSchedule : public MaterializeTest {
protected:
    void SetUp() override {
        setClock(localTime(2026, 3, 10, 9, 30));
        EvTask::clearSubmitted();
        sql("INSERT INTO archGroup (id, name) VALUES (10, 'p10')");
    }
    void TearDown() override { EvTask::clearSubmitted(); }

    // The property (no periods) and, when taskDisabled is 0 or more, the
    // policy's schedule task.
    void arrange(int enabled, int taskDisabled, int planId = 0) const {
        sql("DELETE FROM archMaterializeSnapshotProp; DELETE FROM TM_Task");
        PropRow row;
        row.enabled = enabled;
        row.type = 0;
        insertProp(row);
        if (taskDisabled >= 0)
            sql("INSERT INTO TM_Task (taskId, taskType, archGroupId, disabled, planId) VALUES (57, 2, 10, " +
                std::to_string(taskDisabled) + ", " + std::to_string(planId) + ")");
    }

    // Looks the property up and rewrites it: updateProp's result.
    static int update() {
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        EXPECT_EQ(picker.lookupProp(0), 0);
        return picker.updateProp();
    }

    // The task operations sent, "task:op" joined by blanks.
    static std::string operations() {
        std::string ops;
        const std::regex pattern("0\\.0=(\\d+);.*4\\.4=(\\d+);");
        for (const auto& request : EvTask::submitted()) {
            std::smatch m;
            if (!std::regex_search(request.request, m, pattern)) continue;
            ops += (ops.empty() ? "" : " ") + m[1].str() + ":" + m[2].str();
        }
        return ops;
    }

    bool raisedMajor(int messageId) const {
        for (const auto& event : capture.events())
            if (event.severity == "Major" && event.messageId == messageId) return true;
        return false;
    }
};

TEST_F(MaterializeSchedule, FollowsTheEnabledFlag) {
    const struct Case {
        const char* what;
        int enabled, taskDisabled, planId;
        const char* ops;
        int tasks;
    } cases[] = {
        {"on, schedule off: enabled", 1, 1, 0, "57:1", 1},
        {"off, schedule on: disabled", 0, 0, 0, "57:2", 1},
        {"on, schedule on: nothing", 1, 0, 0, "", 1},
        {"off, schedule off: nothing", 0, 1, 0, "", 1},
        {"in a plan: left alone", 0, 0, 4, "", 1},
        {"on, no schedule: created", 1, -1, 0, "", 1},
        {"off, no schedule: created and disabled", 0, -1, 0, "58:2", 1},
    };
    for (const Case& c : cases) {
        arrange(c.enabled, c.taskDisabled, c.planId);
        if (c.taskDisabled < 0) sql("INSERT INTO TM_Task (taskId, taskType, archGroupId) VALUES (57, 1, 10)");
        EvTask::clearSubmitted();
        EXPECT_EQ(update(), 0) << c.what;
        EXPECT_EQ(operations(), c.ops) << c.what;
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM TM_Task WHERE taskType = 2"), c.tasks) << c.what;
        if (c.taskDisabled < 0) {
            EXPECT_EQ(EvTask::lastScheduleKind(), 1) << c.what;  // the default schedule's kind
        }
    }
}

// The enabling request names the schedule's task and the operation, as user 1,
// with the job manager's numbers for this caller.
TEST_F(MaterializeSchedule, TheOperationRequestNamesTheTask) {
    arrange(1, 1);
    EXPECT_EQ(update(), 0);
    const auto submitted = EvTask::submitted();
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].request, "{12.105|3.3=[{18.43|0.0=57;},];4.4=1;10.10=1;}");
    EXPECT_EQ(submitted[0].userId, 1u);
    EXPECT_EQ(submitted[0].caller, 0x0CD9CBFC);
    EXPECT_EQ(submitted[0].numbers[0], 0);
    EXPECT_EQ(submitted[0].numbers[1], 2);
    EXPECT_FALSE(submitted[0].flags[0]);
    EXPECT_FALSE(submitted[0].flags[1]);
    EXPECT_FALSE(submitted[0].taskFlag);
}

// A failed read of the schedule is the database's code, not "no schedule".
TEST_F(MaterializeSchedule, AFailedScheduleReadReturnsTheDatabasesCode) {
    arrange(1, 1);
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    EvDebug log;
    int taskId = -1;
    bool enabled = true, planAssociated = true;
    EXPECT_EQ(amhx::retention::defaultSnapToTapeScheduleStatus(log, kPolicy, taskId, enabled, planAssociated, nullptr),
              2011);
    EXPECT_EQ(taskId, 0);
    EXPECT_TRUE(enabled && planAssociated);
}

// A failed operation or creation is logged and raised with the policy's name;
// the property's update stands.
TEST_F(MaterializeSchedule, FailuresRaiseEventsAndKeepTheUpdate) {
    const struct Case {
        const char* what;
        int enabled, taskDisabled, event;
        const char* line;
    } cases[] = {
        {"enabling", 1, 1, 0x23000F2B, "Error enabling snap to tape schedule for storage policy [10]"},
        {"disabling", 0, 0, 0x23000F2A, "Error disabling snap to tape schedule for storage policy [10]"},
        {"creating", 1, -1, 0x23000F28, "Error creating snap to tape schedule for storage policy [p10]"},
    };
    for (const Case& c : cases) {
        arrange(c.enabled, c.taskDisabled);
        capture.clear();
        EvTask::failNext(7, "refused");
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        ASSERT_EQ(picker.lookupProp(0), 0) << c.what;
        picker.setNumPeriod(5);
        EXPECT_EQ(picker.updateProp(), 0) << c.what;
        EXPECT_EQ(stored("numPeriod"), 5) << c.what;
        EXPECT_TRUE(capture.contains(c.line)) << c.what;
        EXPECT_TRUE(raisedMajor(c.event)) << c.what;
    }
}

}  // namespace
}  // namespace materializetest
