/*
 * Runs processRecallForCloudData of the handler hx for one fixed restore job and checks three
 * results: the workflow request handed to EvTask, the workflow job id recorded in JMJobOptions,
 * and the captured log lines. The volume number decides between a recall and none. Submitted
 * requests sit in static state of EvTask, so the fixture clears them before and after a test. The
 * failure tests upset one step beforehand, such as the workflow start, the stored procedure, the
 * options table or the job's named mutex, and some then take that mutex themselves to show that
 * the recall let go of it.
 */
#include <cstdio>
#include <string>

#include "platform/jobs/EvTask.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/lookups/FXNamedMutex.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

using matest::MediaAgentTest;

// The same id is written out as 987 in the query of recordedWorkflowJob, in lock names and in
// expected log texts, so a change here has to be carried to those places.
constexpr unsigned long kRestoreJob = 987;

// Volume 301 lies on cloud storage of an archive storage class (master pool 61);
// volume 300 does not.
class CloudRecallTest : public MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        // Drops requests left over from earlier tests, since the tests count submissions and a
        // leftover would turn the expected 1 into 2.
        EvTask::clearSubmitted();
        sql("INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId, IsArchiveStorageClass) VALUES"
            " (1, 61, 7, 1)");
    }
    void TearDown() override { EvTask::clearSubmitted(); }

    // Everything but the volume is fixed, so the outcome of a test depends on the volume and on
    // the state arranged before the call.
    void recall(int volumeId) { hx.processRecallForCloudData(kRestoreJob, 600, 500, 102, 2, volumeId); }

    // Gives -1 when no row matches, which is what the tests without a recall compare against. A
    // row stored under another option type or name counts as missing too.
    long long recordedWorkflowJob() {
        return catalog.scalar(
            "SELECT numValue FROM JMJobOptions WHERE jobId = 987 AND quadrelId = 2"
            " AND optionType = 101 AND optionName = 'Cloud Recall Workflow JobId'");
    }

    // GoogleTest builds a new fixture object for each test, so each test gets its own folder
    // object.
    zk::test::PrivateRunFolder runFolder;
};

// The document travels inside the serialised request, its quotes escaped.
std::string element(const std::string& name, const std::string& type, const std::string& value) {
    // The literal puts a backslash before both quotes of the class attribute. The value is
    // inserted as it stands, so callers pass text that needs no escaping.
    return "<" + name + " class=\\\"" + type + "\\\">" + value + "</" + name + ">";
}

TEST_F(CloudRecallTest, StartsTheRecallWorkflowAndRecordsItsJobOnTheRestoreJob) {
    recall(301);
    const auto submitted = EvTask::submitted();
    ASSERT_EQ(submitted.size(), 1u);
    const std::string& request = submitted.front().request;
    EXPECT_EQ(submitted.front().userId, 1u);
    EXPECT_EQ(submitted.front().caller, 0xce5b41d);
    // The parts are searched for one by one, so their order in the request is free, and the
    // streamed part names the one that is missing. No recall parameter is set in this test, which
    // is why the period is 7 and both modes are 0.
    for (const std::string& part :
         {element("job_id", "java.lang.String", "987"), element("ignore_jpr", "java.lang.Boolean", "true"),
          element("retry_interval_mins", "java.lang.Integer", "0"), element("recall_period", "java.lang.Integer", "7"),
          element("recall_mode", "java.lang.Integer", "0"), element("move_back_data", "java.lang.Boolean", "true"),
          element("recall_mode_azure", "java.lang.Integer", "0"),
          element("bIndexOnlyRecall", "java.lang.Boolean", "false"),
          std::string("<amazonLine class=\\\"java.lang.String\\\"/>"), std::string("\"Cloud Storage Archive Recall\""),
          std::string("{12.175|2.2={12.40|")})
        EXPECT_NE(request.find(part), std::string::npos) << part;
    EXPECT_GT(recordedWorkflowJob(), 0);
    // The id is not known beforehand, so it is read back from the table: the log has to name the
    // same job that was recorded.
    EXPECT_TRUE(
        capture.contains("Started Workflow JobId [" + std::to_string(recordedWorkflowJob()) + "] for data recall"));
}

TEST_F(CloudRecallTest, GlobalParametersSetTheRecallPeriodAndModes) {
    // The three values differ from each other and from the 7 and 0 of the test above, so
    // parameters that were ignored or swapped would show.
    ASSERT_EQ(ZKGlobalParam::set("AutoCloudRecallExpireDays", 3), 0);
    ASSERT_EQ(ZKGlobalParam::set("AutoCloudRecallModeAWS", 1), 0);
    ASSERT_EQ(ZKGlobalParam::set("AutoCloudRecallModeAzure", 2), 0);
    recall(301);
    const auto submitted = EvTask::submitted();
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_NE(submitted.front().request.find(element("recall_period", "java.lang.Integer", "3")), std::string::npos);
    EXPECT_NE(submitted.front().request.find(element("recall_mode", "java.lang.Integer", "1")), std::string::npos);
    EXPECT_NE(submitted.front().request.find(element("recall_mode_azure", "java.lang.Integer", "2")),
              std::string::npos);
}

TEST_F(CloudRecallTest, NoRecallWhenTheCatalogueSaysNone) {
    recall(300);
    EXPECT_TRUE(EvTask::submitted().empty());
    // Here -1 means that no row was written: a skipped recall leaves the job's options alone.
    EXPECT_EQ(recordedWorkflowJob(), -1);
}

TEST_F(CloudRecallTest, FailedWorkflowStartsRecordNoJob) {
    // The injected answer applies to the next start, so it is set directly before the recall it is
    // meant for. The first recall meets an error from the start itself, the second a start whose
    // answer names no job.
    EvTask::failNext(9, "boom");
    recall(301);
    EXPECT_TRUE(capture.contains("Failed to start workflow - Cloud Storage Archive Recall. ErrCode: 9. Error: boom"));
    EvTask::answerNextWithoutJobs();
    recall(301);
    EXPECT_TRUE(capture.contains("Failed to get JobId for workflow - Cloud Storage Archive Recall"));
    EXPECT_EQ(recordedWorkflowJob(), -1);
    // Both paths released the job's lock.
    FXNamedMutex lock(std::to_string(kRestoreJob));
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
}

TEST_F(CloudRecallTest, AWorkflowJobThatCannotBeRecordedIsLogged) {
    // With the table gone the workflow still starts, so one request is submitted, and the failed
    // recording shows in the log.
    sql("DROP TABLE JMJobOptions");
    recall(301);
    EXPECT_EQ(EvTask::submitted().size(), 1u);
    EXPECT_TRUE(capture.contains("Failed to update recall Workflow job ["));
    EXPECT_TRUE(capture.contains("] details for job [987]"));
}

// A run folder that cannot be made (its parent is a file) gives no job lock:
// no recall is started.
TEST_F(CloudRecallTest, WithoutTheJobsLockNoRecallIsStarted) {
    const std::string plain = runFolder.above() + "/plain";
    std::FILE* file = std::fopen(plain.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // The setting has to point below the plain file before the recall, because a folder cannot be
    // created under a regular file.
    zk::settings::set("Platform", "RUN_DIR", plain + "/run");
    recall(301);
    EXPECT_TRUE(EvTask::submitted().empty());
    // The expected text stops at the colon, so the reason that follows it is not compared.
    EXPECT_TRUE(capture.contains("Cannot open the cloud recall lock of job [987]: "));
}

TEST_F(CloudRecallTest, AProcedureFailureIsLoggedAndReleasesTheLock) {
    // The fault is tied to the procedure by name, and its code 2005 has to come back in the logged
    // Retcode.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "ArchCheckCloudRecallRequired");
    recall(301);
    EXPECT_TRUE(capture.contains("Failed to run stored procedure - ArchCheckCloudRecallRequired. Retcode [2005]"));
    EXPECT_TRUE(EvTask::submitted().empty());
    FXNamedMutex lock("987");
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
}

// Another chooser of the same restore job holds the job's lock for longer than
// the wait: the recall is skipped, and now says so.
TEST_F(CloudRecallTest, GivesUpAfter300SecondsOnTheJobsLockAndLogsIt) {
    // The fake clock has to exist before the recall, so that the wait is counted rather than
    // spent: 300 seconds show up as 300000 milliseconds slept.
    zk::test::FakeClock clock;
    FXNamedMutex other("987");
    // The holder is a separate mutex object with the job's name, and it keeps the lock until the
    // recall has returned, so the wait runs to its end.
    ASSERT_TRUE(other.TryLock());
    recall(301);
    other.Unlock();
    EXPECT_EQ(clock.sleptMillis(), 300000u);
    EXPECT_TRUE(EvTask::submitted().empty());
    EXPECT_TRUE(capture.contains("Timed out after [300] seconds waiting for the cloud recall lock of job [987]"));
}

}  // namespace
