// The populator service's side: the request that the job process's wrapper
// recorded with the launcher, read back and handed to a second wrapper on the
// same catalogue, which selects a batch of archive files and inserts their
// chunks; copies with batches left go into the further-batches request. The
// service also prunes the job's spool copies through its wrapper.
#include "catalog/access/GlobalParam.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/wrapper/WrapperFixture.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace wrappertest {
namespace {

class PopulatorSideTest : public WrapperTest {
protected:
    PopulatorSideTest() {
        exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MAX_NUMBER_OF_JOBS_PER_BATCH', 1)");
        toBeCopied(kCopy);
    }

    // The population request of a new attempt in the job process.
    Args populationRequest() {
        Wrapper jobSide;
        EXPECT_TRUE(jobSide.initialize(kAuxCopyJob, 0, 0, kAuxCopy, true));
        return lastRequest();
    }
};

TEST_F(PopulatorSideTest, TheRecordedRequestPopulatesABatchAndLeavesAFurtherBatchesRequest) {
    const Args request = populationRequest();
    EXPECT_EQ(workRows(kCopy), "");

    // A first population is no repopulation: queued conflicting jobs do not
    // bound it by the job's own start, here before the backups.
    ASSERT_EQ(writeGlobalParam("QueueConflictingAuxCopyJobs", "1"), 0);
    exec("UPDATE JMAdminJobInfoTable SET servStart = " + std::to_string(localTime(2026, 3, 1, 9)) +
         " WHERE jobId = " + std::to_string(kAuxCopyJob));
    Wrapper service;
    ASSERT_TRUE(service.initializeFromPopulator(request));
    EXPECT_TRUE(capture.contains("Job option: Pick ArchFIles in Batches"));
    EXPECT_EQ(workRows(kCopy), "5001,5002");  // the first backup's batch
    EXPECT_EQ(workRows(kSecondCopy), "");
    EXPECT_TRUE(service.isChunksInserted());
    EXPECT_TRUE(service.getMoreBatchesToPopulate());
    const Args further = service.getDestCopiesToBatchFurther();
    EXPECT_EQ(further.get(Args::kJobId), kAuxCopyJob);
    ASSERT_NE(further.destCopies(), nullptr);
    EXPECT_EQ(*further.destCopies(), Args::IntList{kCopy});
    EXPECT_FALSE(further.has(Args::kRequestKind));

    // The service sends the further batches; a wrapper for them takes the rest.
    ASSERT_FALSE(service.submitODSRequestForPopulator().IsError());
    Wrapper next;
    ASSERT_TRUE(next.initializeFromPopulator(lastRequest()));
    EXPECT_EQ(workRows(kCopy), "5001,5002,5003");
    EXPECT_FALSE(next.getMoreBatchesToPopulate());
}

TEST_F(PopulatorSideTest, AFailedStepEndsThePopulation) {
    const Args request = populationRequest();
    Wrapper withoutJob;
    Args otherJob = request;
    otherJob.set(Args::kJobId, kAuxCopyJob + 1);  // a job without its task
    EXPECT_FALSE(withoutJob.initializeFromPopulator(otherJob));
    EXPECT_TRUE(capture.contains("Failed to get JobParameters"));
    // A job too wide for its column names no job, never the job of its low half.
    Args wideJob = request;
    wideJob.set(Args::kJobId, (1LL << 32) + kAuxCopyJob);
    Wrapper wide;
    EXPECT_FALSE(wide.initializeFromPopulator(wideJob));
    EXPECT_EQ(workRows(kCopy), "");

    // Copies that do not read as such (a field without its check values) are none.
    Args unreadable = request;
    unreadable.setNumber({2, 2}, kCopy);
    Wrapper noCopies;
    EXPECT_TRUE(noCopies.initializeFromPopulator(unreadable));
    EXPECT_EQ(workRows(kCopy), "");

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 1011, "AddToBeCopiedAfilesByCopyInBatches");
    Wrapper failing;
    EXPECT_FALSE(failing.initializeFromPopulator(request));
    EXPECT_TRUE(capture.contains("populateToBeReplicatedArchFilesInBatches did not return success"));
    EXPECT_EQ(failing.getErrorCode(), 0x10000002);
    EXPECT_EQ(failing.messageId(), 0xD00003F);
    EXPECT_EQ(workRows(kCopy), "");

    // A failed chunk insert fails the population as well.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 1011, "archChunkToReplicateInsert");
    Wrapper failingInsert;
    EXPECT_FALSE(failingInsert.initializeFromPopulator(request));
    EXPECT_EQ(failingInsert.getErrorCode(), 0x10000002);
}

// The service inserts the chunks of what it selected for each requested copy,
// resetting partially copied chunks, and for old backups as well as new ones.
TEST_F(PopulatorSideTest, TheServiceInsertsTheChunksWithPartialChunksReset) {
    const Args request = populationRequest();
    zk::test::ProcedureStandIn insert("archChunkToReplicateInsert", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    Wrapper service;
    ASSERT_TRUE(service.initializeFromPopulator(request));
    // job, copy, stream, source copy, source stream, deployment, 0, reset partial chunks, new backups only
    const std::vector<zk::db::DBRowValues> sent{
        {static_cast<long long>(kAuxCopyJob), static_cast<long long>(kCopy), 0LL, static_cast<long long>(kPrimary),
         0LL, 2LL, 0LL, 1LL, 0LL},
        {static_cast<long long>(kAuxCopyJob), static_cast<long long>(kSecondCopy), 0LL, static_cast<long long>(kCopy),
         0LL, 2LL, 0LL, 1LL, 0LL}};
    EXPECT_EQ(zk::test::g_recordedInputs, sent);
}

// The service prunes the job's spool copies through its wrapper, under the
// handler's query time-out; a failure is only logged, under the wrapper's name.
TEST_F(PopulatorSideTest, TheServicePrunesTheJobsSpoolCopies) {
    zk::test::ProcedureStandIn prune("archPruneSpoolCopies", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedTimeouts.clear();
    zk::test::g_recordedAnswer = {5LL};
    Wrapper service;
    service.forJob(kAuxCopyJob);
    service.pruneSpoolSourceCopy();
    zk::test::g_recordedAnswer.clear();
    EXPECT_EQ(zk::test::g_recordedInputs, std::vector<zk::db::DBRowValues>{{static_cast<long long>(kAuxCopyJob)}});
    EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>{service.getQueryTimeout()});
    EXPECT_NE(service.getQueryTimeout(), zk::db::defaultQueryTimeout());
    const auto lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().tag, "AMChunkReplicateHandlerWrapper::pruneSpoolSourceCopy");
    EXPECT_EQ(lines.back().text, "Failed to prune spool copy jobs. Error [5].");
    EXPECT_EQ(service.getErrorCode(), 0);
}

}  // namespace
}  // namespace wrappertest
