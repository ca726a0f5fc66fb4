// Letting a job be copied (again) to a copy, the refusal reasons in words, and
// the running auxiliary-copy jobs of a policy.
#include <cstdint>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/retention/prune/PruneFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace retention::test {
namespace {

class AllowJobForCopy : public PruneTest {
protected:
    AuxCopyPruneManager manager;
};

int g_answer = 0;  // what the stand-in procedure answers
int answering(zk::db::ProcCall& call) {
    call.yield({static_cast<long long>(g_answer)});
    return 0;
}

TEST_F(AllowJobForCopy, AnswersAreLoggedInWords) {
    zk::test::ProcedureStandIn standIn("archAllowJobForCopy", &answering);
    struct Case {
        int answer;
        bool recopy;
        int result;
        const char* line;
    };
    const Case cases[] = {
        {0, false, 0, "JobId [10] QuadrelId [2] CopyId [4] is allowed for copy successfully!"},
        {-1, true, 0, "JobId [10] QuadrelId [2] CopyId [4] is allowed for recopy successfully!"},
        {1, false, 1, "is not allowed for copy. Data are not available on source copy."},
        {2, true, 2, "is not allowed for recopy. Unable to delete the existing archive files."},
        {3, true, 3, "is not allowed for copy. ArchAllowJobForCopy returned error [3]."},
        {4, true, 4, "is not allowed for recopy. Some archive files belong to sealed deduplication store."},
        {5, true, 5, "is not allowed for recopy. The job is on a primary copy."},
        {6, true, 6, "is not allowed for recopy. The job is on a snap copy."},
        {7, true, 7, "is not allowed for recopy. The job is on a silo enabled copy."},
        {8, true, 8, "is not allowed for recopy. Auxiliary Copy or MediaRefresh Job is running on this copy"},
        {9, false, 9,
         "is not allowed for copy/recopy. Auxiliary Copy is not allowed for DDB/ZkFailoverLogShipping jobs"},
        {10, true, 10, "is not allowed for recopy. Some archive files are snap archive files."},
        {11, true, 11, "is not allowed for copy. ArchAllowJobForCopy returned error [11]."},
        {40, false, 40, "is not allowed for copy. ArchAllowJobForCopy returned error [40]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        log.clear();
        g_answer = c.answer;
        EXPECT_EQ(manager.allowJobForCopy(10, 2, 4, c.recopy), c.result);
        const auto lines = linesWith("JobId [10] QuadrelId [2] CopyId [4] is ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    }
}

TEST_F(AllowJobForCopy, CallersTransactionIsNeverEnded) {
    zk::test::ProcedureStandIn standIn("archAllowJobForCopy", &answering);
    for (int answer : {0, 5}) {
        g_answer = answer;
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(manager.allowJobForCopy(10, 2, 4, false, &tran), answer);
        EXPECT_TRUE(tran.isActive());
    }
}

TEST_F(AllowJobForCopy, FailuresOfTheCallAndTheOwnTransaction) {
    struct Case {
        zk::db::faults::Point point;
        int code;
        int result;
        const char* line;
    };
    const Case cases[] = {
        {zk::db::faults::Point::Call, 7, 7, "Failed to allow jobId [10] quadrelId [2] copyId [4] for copy: "},
        {zk::db::faults::Point::Start, 5, 2, "Error starting transaction: "},
        {zk::db::faults::Point::Commit, 5, 2, "Error committing transaction: [5, "},
    };
    insertCopy(catalog, {3, 1, 1});
    sql("UPDATE archGroupCopy SET copy = 1 WHERE id = 3");
    insertCopy(catalog, {4, 1, 1});
    jobOnCopy(10, 3);
    for (const Case& c : cases) {
        log.clear();
        zk::db::faults::injectNext(c.point, c.code, "archAllowJobForCopy");
        EXPECT_EQ(manager.allowJobForCopy(10, 2, 4, false), c.result) << c.line;
        EXPECT_FALSE(linesWith(c.line).empty()) << c.line;
        EXPECT_EQ(disabled(10, 4), -1) << c.line;  // nothing was kept
    }
}

// The catalogue's own rules: data to copy from, and no recopy to the primary copy.
TEST_F(AllowJobForCopy, CatalogueAllowsFromTheSourceCopy) {
    insertCopy(catalog, {3, 1, 1});  // copy number 3: the policy's primary
    sql("UPDATE archGroupCopy SET copy = 1 WHERE id = 3");
    insertCopy(catalog, {4, 1, 1});
    insertCopy(catalog, {5, 1, 1});
    sql("UPDATE archGroupCopy SET sourceCopyId = 4 WHERE id = 5");
    jobOnCopy(10, 3);
    jobOnCopy(11, 3);
    jobOnCopy(11, 4, 1 | 64);
    // Lower ids than the primary copy's: copy 1 of the policy is not its
    // primary, copy 2 is policy 2's primary.
    insertCopy(catalog, {1, 1, 1});
    insertCopy(catalog, {2, 2, 1});
    sql("UPDATE archGroupCopy SET copy = CASE id WHEN 1 THEN 2 ELSE 1 END WHERE id IN (1, 2)");
    jobOnCopy(10, 1);  // on copies that are no source: nothing is made from them
    jobOnCopy(10, 2);
    // Copy 6 of policy 3, which has no primary copy: no source at all.
    insertCopy(catalog, {6, 3, 1});
    sql("UPDATE archGroupCopy SET copy = 2, sourceCopyId = 0 WHERE id = 6");
    // Deployment 3 has jobs 10 and 11 of its own, disallowed on copy 4, and a job
    // 12 that deployment 2 does not have.
    sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status, disabled, appId) VALUES"
        " (10, 3, 1, 3, 100, 0, 7), (11, 3, 1, 4, 100, 1, 7), (12, 3, 1, 3, 100, 0, 7)");
    sql("UPDATE JMJobDataStats SET status = 100");
    sql("UPDATE JMJobDataStats SET dataType = 2, opType = 4 WHERE jobId = 10 AND archGrpCopyId = 3 AND quadrelId = 2");

    EXPECT_EQ(manager.allowJobForCopy(10, 2, 3, true), 5);
    EXPECT_EQ(manager.allowJobForCopy(10, 2, 5, false), 1);  // not on copy 4, the source of copy 5
    EXPECT_EQ(disabled(10, 5), -1);

    EXPECT_EQ(manager.allowJobForCopy(12, 2, 4, false), 1);  // only deployment 3 has it
    EXPECT_EQ(manager.allowJobForCopy(10, 2, 6, false), 1);

    EXPECT_EQ(manager.allowJobForCopy(10, 2, 4, false), 0);  // made from its primary copy row
    EXPECT_EQ(catalog.text("SELECT group_concat(quadrelId || ':' || status || ':' || archGrpId || ':' || dataType ||"
                           " ':' || opType || ':' || appId) FROM JMJobDataStats WHERE jobId = 10 AND archGrpCopyId = 4"),
              "2:101:1:2:4:7");
    EXPECT_EQ(manager.allowJobForCopy(11, 2, 4, false), 0);
    EXPECT_EQ(catalog.text("SELECT status || ':' || disabled FROM JMJobDataStats WHERE jobId = 11"
                           " AND archGrpCopyId = 4 AND quadrelId = 2"),
              "100:64");
    EXPECT_EQ(manager.allowJobForCopy(11, 2, 4, true), 0);
    EXPECT_EQ(catalog.scalar("SELECT status FROM JMJobDataStats WHERE jobId = 11 AND archGrpCopyId = 4"
                             " AND quadrelId = 2"),
              101);
    EXPECT_EQ(catalog.text("SELECT status || ':' || disabled FROM JMJobDataStats WHERE jobId = 11"
                           " AND archGrpCopyId = 4 AND quadrelId = 3"),
              "100:1")
        << "deployment 3's job stays as it was";
}

TEST_F(AllowJobForCopy, RunningAdminJobsOfPolicyOrCopy) {
    // Policy 1: copy jobs on copy 4 (job 20), on no copy (21, later), on copy
    // 5 (22); a type-31 job (23); a finished copy job (24). Policy 2: 25.
    // Policy 4: a copy job of type 104 alone (26). Policy 2^31 + 6: a copy job
    // on copy 2^31 + 7 (27), both held as the negative numbers of their columns.
    struct Job {
        int jobId, opType, policy, copy, state;
    };
    for (const Job& j : {Job{20, 13, 1, 4, 1}, Job{21, 104, 1, 0, 1}, Job{22, 13, 1, 5, 1}, Job{23, 31, 1, 4, 1},
                         Job{24, 13, 1, 4, 0}, Job{25, 13, 2, 4, 1}, Job{26, 104, 4, 0, 1},
                         Job{27, 13, INT32_MIN + 6, INT32_MIN + 7, 1}}) {
        sql("INSERT INTO JMJobInfo (jobId, quadrelId, opType, state) VALUES (" + std::to_string(j.jobId) + ", 2, " +
            std::to_string(j.opType) + ", " + std::to_string(j.state) + ")");
        sql("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, archGrpID, archGrpCopyID) VALUES (" +
            std::to_string(j.jobId) + ", 2, " + std::to_string(j.opType) + ", " + std::to_string(j.policy) + ", " +
            std::to_string(j.copy) + ")");
    }
    struct Case {
        long policy, copy;
        int copyJob, type31Job;
    };
    // Ids too wide for their columns name no policy or copy, never policy 1 or copy 5.
    constexpr long kHigh = 1L << 32;
    for (const Case& c : {Case{1, 0, 22, 23}, Case{1, 4, 21, 23}, Case{1, 5, 22, 0}, Case{3, 0, 0, 0}, Case{4, 0, 26, 0},
                          Case{kHigh + 1, 0, 0, 0}, Case{1, kHigh + 5, 21, 0}, Case{0x80000006L, 0x80000007L, 27, 0},
                          Case{INT32_MIN + 6, INT32_MIN + 7, 27, 0}}) {
        int copyJob = -1, type31Job = -1;
        EXPECT_EQ(manager.hasRunningAdminJob(c.policy, c.copy, copyJob, type31Job), 0);
        EXPECT_EQ(copyJob, c.copyJob) << c.policy << "/" << c.copy;
        EXPECT_EQ(type31Job, c.type31Job) << c.policy << "/" << c.copy;
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 7);
    int copyJob = -1, type31Job = -1;
    EXPECT_EQ(manager.hasRunningAdminJob(1, 0, copyJob, type31Job), 7);
    EXPECT_EQ(copyJob, 0);
    EXPECT_FALSE(linesWith("ArMgrHX::hasRunningAdminJob(): ").empty());
}

}  // namespace
}  // namespace retention::test
