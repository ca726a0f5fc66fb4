// The snapshot jobs of a subclient that still wait for their deferred catalog
// or for their backup copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// The same rows in both tables, "(job, deployment, status, disabled, subclient,
// policy)": of subclient 1, job 10 waits on policy 5 and job 11 (disabled bit 2
// only) on policy 6 and job 16 on policy 8, on deployments 2 and 3; job 12 is withdrawn (bit 1), jobs
// 13 and 14 hold statuses outside 101 to 103. Job 15 waits for subclient 2.
constexpr const char* kRows = " VALUES (11, 2, 103, 2, 1, 6), (10, 2, 101, 0, 1, 5), (12, 2, 102, 1, 1, 5),"
                              " (13, 2, 100, 0, 1, 5), (14, 2, 104, 0, 1, 5), (15, 3, 101, 0, 2, 5),"
                              " (16, 2, 102, 0, 1, 8), (16, 3, 101, 0, 1, 8)";

// Calls the two pending-job queries directly on a handler without a session and compares them over
// identical rows. One query lists the waiting jobs and sets a flag, the other gives only a count,
// so the length of the list must equal that count for every subclient and policy tried. Further
// tests cover a list that already has entries and injected database failures.
class PendingSnapJobs : public zk::test::CatalogTest {
public:
    void SetUp() override {
        // One VALUES text serves both inserts, so the two column lists must keep the same order. A
        // failed insert is fatal here, and the test body then does not run.
        ASSERT_EQ(catalog.exec(std::string("INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId,"
                                           " catalogStatus, disabled, appId, archGrpId)") +
                               kRows + "; INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus,"
                                       " disabled, appId, archGrpId)" +
                               kRows),
                  0);
    }

    // Writes each entry as deployment/job, separated by spaces, so job 10 on deployment 2 reads
    // "2/10" and an empty list gives an empty text.
    static std::string text(const std::vector<ArchiveJobId_t>& jobs) {
        std::string out;
        for (const ArchiveJobId_t& job : jobs) out += (out.empty() ? "" : " ") + std::to_string(job.quadrelId) + "/" +
                                                      std::to_string(job.jobId);
        return out;
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(PendingSnapJobs, OnlyWaitingJobsThatAreNotWithdrawnCount) {
    const struct {
        int appId, policy;
        const char* jobs;
    } cases[] = {
        {1, 0, "2/10 2/11 2/16 3/16"},  // policy 0: any policy, in job order, then deployment order
        {1, 5, "2/10"},
        {1, 6, "2/11"},
        {1, 7, ""},
        {1, 8, "2/16 3/16"},
        {2, 0, "3/15"},
        {3, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.appId) + " policy " + std::to_string(c.policy));
        // Starts as the opposite of the expected flag, so a call that leaves it untouched fails
        // the check.
        bool pending = !*c.jobs;
        std::vector<ArchiveJobId_t> jobs;
        EXPECT_EQ(hx.hasJobsPendingSnapCatalog(c.appId, c.policy, pending, jobs), 0);
        EXPECT_EQ(text(jobs), c.jobs);
        EXPECT_EQ(pending, *c.jobs != '\0');
        int status = -1;
        for (const int mode : {0, 1}) {
            EXPECT_EQ(hx.hasJobsPendingMaterialize(c.appId, c.policy, status, mode), 0);
            // Job 16 counts once per deployment: subclient 1 with policy 0 gives 4, not 3. Both
            // modes must give the same number.
            EXPECT_EQ(status, static_cast<int>(jobs.size()));
        }
    }
}

TEST_F(PendingSnapJobs, TheListIsAppendedToAndTheFlagCountsItWhole) {
    std::vector<ArchiveJobId_t> jobs = {{4, 99}};
    bool pending = false;
    EXPECT_EQ(hx.hasJobsPendingSnapCatalog(3, 0, pending, jobs), 0);
    // Subclient 3 has no waiting job. The flag is true only because 4/99 was in the list
    // beforehand, so a caller wanting an answer for one subclient must pass an empty list.
    EXPECT_TRUE(pending);
    EXPECT_EQ(hx.hasJobsPendingSnapCatalog(1, 5, pending, jobs), 0);
    EXPECT_EQ(text(jobs), "4/99 2/10");
}

TEST_F(PendingSnapJobs, ADatabaseFailureIsReportedAndLeavesTheOutputs) {
    zk::db::faults::injectNext(Point::Fetch, 1025);
    std::vector<ArchiveJobId_t> jobs;
    bool pending = true;
    // The two calls report failure differently: this one answers 2 whatever the database error,
    // while the other hands back the error number itself, 1025.
    EXPECT_EQ(hx.hasJobsPendingSnapCatalog(1, 0, pending, jobs), 2);
    EXPECT_TRUE(pending);
    EXPECT_TRUE(log.contains("Error JMJobSnapDeferredCatalogStats: [1025/"));

    zk::db::faults::injectNext(Point::Call, 1025, "archHasJobsPendingMaterialize");
    // No count can be -7, so finding it afterwards shows that the failed call did not write its
    // output.
    int status = -7;
    EXPECT_EQ(hx.hasJobsPendingMaterialize(1, 0, status, 0), 1025);
    EXPECT_EQ(status, -7);
    EXPECT_TRUE(log.contains("Error ArchHasJobsPendingMaterialize: [1025/"));
    const std::vector<std::string> tags = {"ArMgrHX::hasJobsPendingSnapCatalog", "ArMgrHX::hasJobsPendingMaterialize"};
    // Exactly one line per failure is allowed. The check is fatal because the loop below indexes
    // both lines.
    ASSERT_EQ(log.lines().size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(log.lines()[i].tag, tags[i]);
}

}  // namespace
