// Deleting one copy: its rows go and the other copy's stay; the deletion of
// the policy's default snapshot copy makes the next snapshot backups full and
// removes the default snap-to-tape schedule unless a plan owns it.
#include "platform/jobs/EvTask.h"
#include "tests/service/policydeletion/policy/PolicyDeletionTestKit.h"

namespace {

using policydeletiontest::PolicyDeletionTest;

class CopyDeletionTest : public PolicyDeletionTest {
public:
    void SetUp() override {
        // Policy ids 0 and 1 stand for no policy: the policy made here is 2.
        sql("INSERT INTO archGroup (id, name) VALUES (1, 'Reserved'); DELETE FROM archGroup WHERE id = 1");
        PolicyDeletionTest::SetUp();
        EvTask::clearSubmitted();
        for (int copyId : {m_primary, m_secondary}) hangRowsOff(copyId);
        // A subclient of the policy that takes snapshot backups.
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID) VALUES (700, 1, 91, " +
            std::to_string(m_policy) + ")");
        sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal)"
            " VALUES (700, 'Enable Snap Backup', '1')");
    }
    void TearDown() override {
        EvTask::clearSubmitted();
        PolicyDeletionTest::TearDown();
    }

    // The rows that hang off a copy beside its streams, its store-sealing
    // task numbered after the copy.
    void hangRowsOff(int copyId) {
        const std::string id = std::to_string(copyId);
        sql("INSERT OR REPLACE INTO archAgingRule (copyId, retentionDays) VALUES (" + id + ", 30)");
        sql("INSERT INTO MMDataPath (CopyId, DrivePoolId) VALUES (" + id + ", 7)");
        sql("INSERT OR REPLACE INTO ArchCopyEncProperties (CopyId, KeyProviderId) VALUES (" + id + ", 1)");
        sql("INSERT INTO TM_DefaultScheduleEntity (scheduleKind, copyId) VALUES (32, " + id + ")");
        sql("INSERT INTO archCopyMediaRefreshProp (copyId, daysAfterWritten) VALUES (" + id + ", 90)");
        sql("INSERT INTO archTask (id, type) VALUES (" + std::to_string(900 + copyId) + ", 5)");
        sql("UPDATE archGroupCopy SET sealStoreTaskId = " + std::to_string(900 + copyId) + " WHERE id = " + id);
    }
    long long rowsOf(int copyId) {
        const std::string id = std::to_string(copyId);
        return copyRows(copyId) + count("archStream WHERE archGroupCopyId = " + id) +
               count("archAgingRule WHERE copyId = " + id) + count("MMDataPath WHERE CopyId = " + id) +
               count("ArchCopyEncProperties WHERE CopyId = " + id) +
               count("TM_DefaultScheduleEntity WHERE copyId = " + id) +
               count("archCopyMediaRefreshProp WHERE copyId = " + id) +
               count("archTask WHERE id = " + std::to_string(900 + copyId));
    }
    // The reason the subclient's next backup was made full for; -1 when it was not.
    long long fullBackupReason() { return catalog.scalar("SELECT clearReason FROM APP_BackupTime WHERE appId = 700"); }
    void makeDefaultSnapCopy(int copyId) {
        sql("UPDATE archGroup SET defaultSnapCopy = " + std::to_string(copyId));
    }
    void snapToTapeSchedule(int planId) {
        sql("INSERT INTO TM_Task (taskId, taskType, archGroupId, planId) VALUES (40, 2, " + std::to_string(m_policy) +
            ", " + std::to_string(planId) + ")");
    }
};

TEST_F(CopyDeletionTest, DeletesTheCopyWithItsRowsAndTouchesNoSchedule) {
    const long long primaryRows = rowsOf(m_primary);
    ASSERT_GT(count("archStream WHERE archGroupCopyId = " + std::to_string(m_secondary)), 0);
    // Another policy's default snapshot copy stays, even one naming the deleted copy's id.
    sql("INSERT INTO archGroup (id, name, defaultSnapCopy) VALUES (30, 'Silver', " + std::to_string(m_secondary) + ")");
    DeleteArchGroupCopyRet_t ret;
    ASSERT_EQ(deleteCopy(m_secondary, ret), 0);
    EXPECT_EQ(ret.amErrorCode, 0);
    EXPECT_EQ(rowsOf(m_secondary), 0);
    EXPECT_EQ(rowsOf(m_primary), primaryRows);
    EXPECT_EQ(policyRows(), 1);
    EXPECT_EQ(catalog.scalar("SELECT defaultSnapCopy FROM archGroup WHERE id = 30"), m_secondary);
    EXPECT_TRUE(EvTask::submitted().empty());
    EXPECT_EQ(fullBackupReason(), -1);
}

TEST_F(CopyDeletionTest, TheCallersTransactionDecidesWhatStands) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    DeleteArchGroupCopyRet_t ret;
    ASSERT_EQ(deleteCopy(m_secondary, ret, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    EXPECT_EQ(copyRows(m_secondary), 1);
}

TEST_F(CopyDeletionTest, AFailedProcedureGivesTwoAndLeavesTheResultAlone) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "ArchGroupCopyDelete");
    DeleteArchGroupCopyRet_t ret;
    ret.amErrorCode = 11;
    ASSERT_EQ(deleteCopy(m_secondary, ret), 2);
    EXPECT_EQ(ret.amErrorCode, 11);
    EXPECT_EQ(copyRows(m_secondary), 1);
    EXPECT_TRUE(log.contains("Failed to delete Copy [" + std::to_string(m_secondary) + "] with error [2019]"));
}

// A policy that cannot be read, or subclients that cannot be listed, are
// logged and the copy goes all the same; the subclients' next backups are not
// made full then.
TEST_F(CopyDeletionTest, ReadFailuresAroundTheDeletionAreLoggedAndTheCopyGoes) {
    DeleteArchGroupCopyRet_t ret;
    makeDefaultSnapCopy(m_secondary);
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 2, 2011);  // the subclients' first
    ASSERT_EQ(deleteCopy(m_secondary, ret), 0);
    EXPECT_EQ(copyRows(m_secondary), 0);
    EXPECT_TRUE(log.contains("Failed to make next backup as full for subclients using storage policy id [" +
                             std::to_string(m_policy) + "]"));
    EXPECT_EQ(fullBackupReason(), -1);

    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, type, isActive) VALUES (990, " +
        std::to_string(m_policy) + ", 3, 'Third', 1, 1)");
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    ASSERT_EQ(deleteCopy(990, ret), 0);
    EXPECT_EQ(copyRows(990), 0);
    EXPECT_TRUE(log.contains("Failed to check if copy is defaulSnapCopy"));
}

struct SnapCase {
    const char* what;
    int planId;          // -1: no schedule
    int taskFailure;     // the task manager's answer to the deletion, 0 done
    int result;
    int requests;        // task requests sent
    bool event;
    const char* line;
};

class DefaultSnapCopyTest : public CopyDeletionTest, public testing::WithParamInterface<SnapCase> {};

TEST_P(DefaultSnapCopyTest, FollowsTheDeletionOfTheDefaultSnapshotCopy) {
    const SnapCase& c = GetParam();
    makeDefaultSnapCopy(m_secondary);
    if (c.planId >= 0) snapToTapeSchedule(c.planId);
    if (c.taskFailure != 0) EvTask::failNext(c.taskFailure, "task manager down");
    DeleteArchGroupCopyRet_t ret;
    EXPECT_EQ(deleteCopy(m_secondary, ret), c.result);
    EXPECT_EQ(copyRows(m_secondary), 0);
    EXPECT_EQ(catalog.scalar("SELECT defaultSnapCopy FROM archGroup"), 0);
    // The next snapshot backups of the policy's subclients become full.
    EXPECT_EQ(fullBackupReason(), 7);
    EXPECT_TRUE(log.contains("Next Snap backup will be a full backup for subclient [700/"));
    EXPECT_FALSE(log.contains("Failed to make next backup as full for subclients"));
    EXPECT_TRUE(log.contains("Determining if default backup copy schedule is present on storage policy [Gold]"));
    EXPECT_EQ(EvTask::submitted().size(), static_cast<size_t>(c.requests));
    if (c.requests) {
        EXPECT_NE(EvTask::submitted()[0].request.find("4.4=3;"), std::string::npos);  // operation 3: delete
    }
    EXPECT_TRUE(log.contains(c.line)) << c.line;
    const auto events = log.events();
    ASSERT_EQ(events.size(), c.event ? 1u : 0u);
    if (c.event) {
        EXPECT_EQ(events[0].severity, "Major");
        EXPECT_EQ(events[0].messageId, 0x23000F29);
        ASSERT_EQ(events[0].args.size(), 1u);
        EXPECT_NE(events[0].args[0].bytes.find("Gold"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, DefaultSnapCopyTest,
    testing::Values(SnapCase{"schedule of a plan", 5, 0, 0, 0, false, "Determining if default backup copy"},
                    SnapCase{"no schedule", -1, 0, 0, 0, false, "No default snap to tape schedule found"},
                    SnapCase{"schedule deleted", 0, 0, 0, 1, false, "Deleting default snap to tape schedule [40]"},
                    SnapCase{"schedule deletion fails", 0, 1077, 1077, 0, true,
                             "Error deleting snap to tape schedule for storage policy"}),
    [](const testing::TestParamInfo<SnapCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(CopyDeletionTest, AnotherCopyThanTheDefaultSnapshotCopyLeavesTheScheduleAlone) {
    makeDefaultSnapCopy(m_primary);
    snapToTapeSchedule(0);
    DeleteArchGroupCopyRet_t ret;
    ASSERT_EQ(deleteCopy(m_secondary, ret), 0);
    EXPECT_TRUE(EvTask::submitted().empty());
    EXPECT_EQ(catalog.scalar("SELECT defaultSnapCopy FROM archGroup"), m_primary);
}

}  // namespace
