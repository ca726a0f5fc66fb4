// The snapshot jobs of a cycle that are not on media yet, through post.
// Subclient 700, cycle 5: job 25 is the current snapshot job; 21 is on media,
// 22, 23 and 27 (deployment 3) wait, 24 failed, 28 was withdrawn; 26 waits in
// cycle 6.
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "service/restorelookups/IndexHistoryMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

using zk::db::DBRowValues;
using zk::db::ProcCall;

// The reply copied into values the test owns. The -1 defaults are no status or flags expected
// here, so a reply that never reached the sink shows up as a mismatch.
struct Listing {
    int64_t status = -1;
    int64_t flags = -1;
    std::vector<UnMaterializedSnapMsg_t> jobs;
    bool textsEmpty = false;
};

class UnMaterializedSnapsTest : public commontest::CommonTest {
protected:
    // The snapshot rows go in out of job order, 27 first, so a list sorted by job cannot come from
    // the order of insertion. Each row has a flag bit of its own, which tells whose flags the
    // reply carries.
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, fullCycleNum) VALUES"
            " (21, 2, 700, 1, 1, 5), (22, 2, 700, 2, 1, 5), (23, 2, 700, 4, 3, 5), (24, 2, 700, 2, 5, 5),"
            " (25, 2, 700, 2, 1, 5), (26, 2, 700, 1, 1, 6), (27, 3, 700, 2, 14, 5), (28, 2, 700, 2, 1, 5);"
            "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, appId, materializationStatus, disabled, flags) VALUES"
            " (27, 3, 700, 102, 0, 32), (23, 2, 700, 104, 0, 16), (22, 2, 700, 101, 0, 8), (21, 2, 700, 100, 0, 1),"
            " (24, 2, 700, 101, 0, 2), (25, 2, 700, 101, 0, 4), (26, 2, 700, 101, 0, 64), (28, 2, 700, 103, 1, 128);");
        // The reply's jobs are copied while the sink runs. A message with another code or size is
        // ignored and leaves the listing at its defaults.
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t size) {
            if (code != 0x0D000186 || size != sizeof(ZKA_GetUnMaterializedSnapsResp_t)) return;
            const auto& reply = *static_cast<const ZKA_GetUnMaterializedSnapsResp_t*>(data);
            // Both reserved texts have to be present and empty: a null pointer makes textsEmpty
            // false just as a filled text does.
            listing = {reply.status, reply.flags, {reply.jobs, reply.jobs + reply.count},
                       reply.reservedText1 && reply.reservedText2 && !*reply.reservedText1 && !*reply.reservedText2};
        });
    }

    // Clears the listing and the recorded replies before posting, so nothing from an earlier call
    // can pass for this answer. The sink has filled the member by the time post returns, and
    // exactly one reply is expected even when the procedure fails.
    Listing list(uint64_t appId, uint64_t jobId, uint64_t jobQDId) {
        listing = {};
        net.clearReplies();
        ZKA_GetUnMaterializedSnapsReq_t request{appId, jobId, jobQDId};
        post(0x0D000185, request);
        EXPECT_EQ(net.replies().size(), 1u);
        return listing;
    }

    Listing listing;
};

// Turns the jobs into plain number lists, which compare and print as a whole: job, deployment,
// backup level and the reserved word, which is expected to be 0.
std::vector<std::vector<uint64_t>> jobsOf(const Listing& listing) {
    std::vector<std::vector<uint64_t>> jobs;
    for (const auto& job : listing.jobs) jobs.push_back({job.jobId, job.jobQDId, job.bkpLevel, job.reserved});
    return jobs;
}

TEST_F(UnMaterializedSnapsTest, ListsTheWaitingJobsOfTheCycleOldestFirst) {
    const Listing listing = list(700, 25, 2);
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(jobsOf(listing), (std::vector<std::vector<uint64_t>>{{22, 2, 2, 0}, {23, 2, 4, 0}, {27, 3, 2, 0}}));
    // Job 27 is listed last and its row has flags 32; jobs 22 and 23 have 8 and 16, so the flags
    // are neither the first row's nor a combination.
    EXPECT_EQ(listing.flags, 32);  // the last row's
    EXPECT_TRUE(listing.textsEmpty);

    // The lines for single jobs are looked for after a second listing made with diagnostics on,
    // which must still find the same three jobs.
    diagnostics("1");
    EXPECT_EQ(list(700, 25, 2).jobs.size(), 3u);
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Found jobId [23], jobQDId [2], bkpLevel [4]"));
    EXPECT_TRUE(capture.contains("Found jobId [27], jobQDId [3], bkpLevel [2]"));
}

// Twins on deployment 3: job 25 there waits, job 27 of deployment 2 is of
// cycle 6. Job 29 is being put on media (103).
TEST_F(UnMaterializedSnapsTest, EachJobIsReadOnItsOwnDeployment) {
    // Job 29 has the same state 103 as job 28 but is not disabled, so it is listed where job 28 is
    // not.
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, fullCycleNum) VALUES"
        " (25, 3, 700, 4, 1, 5), (27, 2, 700, 1, 1, 6), (29, 2, 700, 1, 1, 5);"
        "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, appId, materializationStatus, disabled, flags) VALUES"
        " (25, 3, 700, 101, 0, 0), (29, 2, 700, 103, 0, 0)");
    // Asked for job 25 of deployment 2, the list leaves out that job only: its twin on deployment
    // 3 is there. Job 27 appears once, because the twin on deployment 2 belongs to cycle 6.
    EXPECT_EQ(jobsOf(list(700, 25, 2)),
              (std::vector<std::vector<uint64_t>>{{22, 2, 2, 0}, {23, 2, 4, 0}, {25, 3, 4, 0}, {27, 3, 2, 0},
                                                  {29, 2, 1, 0}}));
    // With job 27 of deployment 3 as the current one, the cycle is still 5. That job drops out,
    // and both jobs numbered 25 are now listed.
    EXPECT_EQ(jobsOf(list(700, 27, 3)),
              (std::vector<std::vector<uint64_t>>{{22, 2, 2, 0}, {23, 2, 4, 0}, {25, 2, 2, 0}, {25, 3, 4, 0},
                                                  {29, 2, 1, 0}}));
}

// What the procedure answers decides the reply: a code with no job listed is
// no error (the row's flags still pass on); a code with jobs is.
TEST_F(UnMaterializedSnapsTest, ProcedureCodesAndOddInputs) {
    using Body = int (*)(ProcCall&);
    // In a yielded row the first value is the code, the second the job and the last the flags. The
    // fourth case yields job 22 and then code 7 without a job: the answer is status 2, the job
    // already read is dropped, and flags 9 of the last row still pass on. The wide id is
    // 4294967296 + 25, which cut to 32 bits would be job 25 and list three jobs.
    const struct {
        const char* name;
        Body body;  // null: the catalogue's own
        uint64_t appId, jobId;
        int64_t status, flags;
        size_t jobs;
    } cases[] = {
        {"current job unknown", nullptr, 700, 99, 0, 0, 0},
        {"job id too wide", nullptr, 700, (1ull << 32) + 25, 0, 0, 0},
        {"only a row without a job", [](ProcCall& call) { call.yield({7LL, 0LL, 0LL, 0LL, 9LL}); return 0; }, 700, 25,
         0, 9, 0},
        {"a code with jobs", [](ProcCall& call) {
             call.yield({0LL, 22LL, 2LL, 2LL, 1LL});
             call.yield({7LL, 0LL, 0LL, 0LL, 9LL});
             return 0;
         }, 700, 25, 2, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zk::db::ProcBody original = nullptr;
        if (c.body) original = zk::db::replaceProcedure("archGetUnMaterializedSnaps", c.body);
        const Listing listing = list(c.appId, c.jobId, 2);
        if (c.body) zk::db::replaceProcedure("archGetUnMaterializedSnaps", original);
        EXPECT_EQ(listing.status, c.status);
        EXPECT_EQ(listing.flags, c.flags);
        EXPECT_EQ(listing.jobs.size(), c.jobs);
        EXPECT_TRUE(listing.textsEmpty);
    }
}

TEST_F(UnMaterializedSnapsTest, DatabaseErrorAndFailedSend) {
    // The same request lists three jobs in the first test, so the empty list is the fault's doing.
    // The reserved texts must be there in a failed reply too.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archGetUnMaterializedSnaps");
    const Listing failed = list(700, 25, 2);
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(failed.jobs.empty());
    EXPECT_TRUE(failed.textsEmpty);
    EXPECT_TRUE(capture.contains("ArchGetUnMaterializedSnaps failed with error [2011/injected fault in "
                                 "archGetUnMaterializedSnaps] for inputs appId [700], currSnapJobId [25], "
                                 "currSnapJobQDId [2]"));

    net.setFailSends(true);
    // Posted directly, since list() would expect one recorded reply. The failed send is visible
    // only in the log.
    ZKA_GetUnMaterializedSnapsReq_t request{700, 25, 2};
    post(0x0D000185, request);
    EXPECT_TRUE(capture.contains("Error sending response error ["));
}

}  // namespace
