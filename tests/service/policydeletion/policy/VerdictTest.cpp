// The catalogue's verdict on deleting the policy or a copy, and the deletions
// that obey it: an objection changes nothing and comes back as the result.
#include <functional>

#include "catalog/access/CatalogReads.h"
#include "tests/service/policydeletion/policy/PolicyDeletionTestKit.h"

namespace {

using policydeletiontest::PolicyDeletionTest;
using namespace archmgr::catalog;

// The return value and the verdict are separate things: 0 from the check means that the catalogue
// gave a verdict, and amErrorCode 0 in the record means that the verdict holds no objection. The
// secondary copy is used because the primary one is refused whatever it holds.
TEST_F(PolicyDeletionTest, ASecondaryCopyWithoutJobsOrDataMayGo) {
    DeleteArchGroupCopyRet_t ret;
    ASSERT_EQ(check(m_secondary, ret), 0);
    EXPECT_EQ(ret.amErrorCode, 0);
    EXPECT_EQ(ret.dbErrorCode, 0);
    // The copies' ids start above 40, so a policyType of 1 cannot be a copy id read from the wrong
    // column.
    EXPECT_EQ(ret.policyType, 1);
    EXPECT_FALSE(ret.hasEZBackupSet);
    EXPECT_EQ(ret.jobIdList, "");
    EXPECT_TRUE(log.contains("ArMgr error code [0] policyType [1] hasEZBackupSet[0] for archGroupId [" +
                             std::to_string(m_policy) + "] copyId [" + std::to_string(m_secondary) + "]"));
}

// The catalogue is asked on the caller's transaction: a copy it made is there.
TEST_F(PolicyDeletionTest, ACopyMadeOnTheCallersTransactionGetsItsVerdict) {
    // The third copy exists only inside this open transaction, so the verdict below depends on
    // args() handing the same transaction to the check.
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    CreateArchGroupCopyArgs_t made;
    made.archGroupId = static_cast<uint64_t>(m_policy);
    made.copyName = "Third";
    made.tran = &tran;
    CreateArchGroupCopyRet_t created;
    ASSERT_EQ(hx.createArchGroupCopy(&made, &created, "", false), 0u);
    // The creation call returns a wider id than the deletion arguments take. The narrowed value
    // has to be tested before it is dereferenced for args().
    const auto copy = amhx::column32(created.archCopyId);
    ASSERT_TRUE(copy);
    DeleteArchGroupCopyArgs_t a = args(*copy, &tran);
    DeleteArchGroupCopyRet_t ret;
    EXPECT_EQ(hx.canDeletePolicyOrCopy(&a, &ret), 0);
    EXPECT_EQ(ret.dbErrorCode, 0);
    // A rollback that succeeds here shows that the check left the caller's transaction open. It
    // also takes the third copy away again.
    EXPECT_EQ(tran.rollbackTran(), 0);
}

// Copy id 0 asks about a whole policy that does not exist, while m_secondary is a real copy named
// under the wrong policy. Both give 2 with database code 100, so a copy id is judged only together
// with its policy.
TEST_F(PolicyDeletionTest, AMissingPolicyOrForeignCopyGetsNoVerdict) {
    for (int copyId : {0, m_secondary}) {
        DeleteArchGroupCopyRet_t ret;
        // The record is filled with old values first, because a caller may use one record for
        // several calls. The check has to reset them even when it reaches no verdict.
        ret.amErrorCode = 5;
        ret.jobIdList = "stale";
        DeleteArchGroupCopyArgs_t a = args(copyId);
        a.archGroupId = m_policy + 100;
        ASSERT_EQ(hx.canDeletePolicyOrCopy(&a, &ret), 2) << copyId;
        EXPECT_EQ(ret.dbErrorCode, 100);
        EXPECT_EQ(ret.amErrorCode, 0);
        EXPECT_EQ(ret.jobIdList, "");
    }
    // The message names the policy id that was asked for. Only the pass with copy id 0 is looked
    // up in the log.
    EXPECT_TRUE(log.contains("Failed to delete Storage Policy [" + std::to_string(m_policy + 100) + "] or Copy [0]"));
}

// One row of the table: a state of the catalogue that must stop a deletion, and the answer
// expected for it.
struct Objection {
    const char* what;
    int copy;  // 1 the primary copy, 2 the secondary, 0 the whole policy
    // Runs after SetUp, on the live test object. The table is built before any policy exists, so
    // ids such as m_policy can only be read at this point.
    std::function<void(PolicyDeletionTest&)> arrange;
    int refusal;
    // Expected ids of the running jobs, joined by commas without blanks. It is empty for the
    // objections that are not about jobs.
    const char* jobIds;
};

// Adds the table row to the ordinary fixture, so every case starts from a fresh policy with its
// two copies.
class ObjectionTest : public PolicyDeletionTest, public testing::WithParamInterface<Objection> {
protected:
    // Turns the table's selector into an id that SetUp assigned. Anything but 1 or 2 becomes 0,
    // which the deletion arguments read as the whole policy.
    int copyOf(int which) const { return which == 1 ? m_primary : which == 2 ? m_secondary : 0; }
};

// The check and the deletion are asked in turn about the same state and must agree. They differ in
// how they answer: the check returns 0 and puts the refusal in the record, while the deletion also
// returns the refusal as its result.
TEST_P(ObjectionTest, TheCheckReportsItAndTheDeletionRefusesIt) {
    const Objection& c = GetParam();
    c.arrange(*this);
    const int copyId = copyOf(c.copy);
    DeleteArchGroupCopyRet_t verdict;
    ASSERT_EQ(check(copyId, verdict), 0);
    EXPECT_EQ(verdict.amErrorCode, c.refusal);
    EXPECT_EQ(verdict.jobIdList, c.jobIds);

    // Counted after the arrangement and just before the deletion, so a difference afterwards can
    // come only from the deletion.
    const long long copies = count("archGroupCopy");
    const long long streams = count("archStream");
    DeleteArchGroupCopyRet_t ret;
    // Copy id 0 selects the policy's own deletion call, and any other id the call for a single
    // copy.
    const int result = copyId != 0 ? deleteCopy(copyId, ret) : deletePolicy(ret);
    EXPECT_EQ(result, c.refusal);
    EXPECT_EQ(ret.amErrorCode, c.refusal);
    // An objection is no database error, so the two codes in the record stay apart.
    EXPECT_EQ(ret.dbErrorCode, 0);
    EXPECT_EQ(count("archGroupCopy"), copies);
    EXPECT_EQ(count("archStream"), streams);
    EXPECT_EQ(policyRows(), 1);
    EXPECT_TRUE(log.contains(std::string(policyDeletionRefusalText(c.refusal)) + ", ArMgr error code [" +
                             std::to_string(c.refusal) + "]"));
}

// For the primary copy, being the primary one is the objection. A function that does nothing is
// still needed, since calling an empty std::function throws.
void nothing(PolicyDeletionTest&) {}

// The cases are named by index, Case0 to Case6, because the descriptions contain blanks and
// commas, which a GoogleTest name may not have. A new row is best added at the end, so that the
// existing names keep their meaning.
INSTANTIATE_TEST_SUITE_P(
    Objections, ObjectionTest,
    testing::Values(
        Objection{"the primary copy", 1, nothing, kPrimaryCopy, ""},
        Objection{"running jobs, for a copy", 2,
                  [](PolicyDeletionTest& t) {
                      // Both jobs name only the policy, yet they block the deletion of one of its
                      // copies. Job 9 is inserted before job 7, so the expected "7,9" is not the
                      // order of insertion.
                      t.runningBackup(9);
                      t.runningBackup(7);
                  },
                  kJobsRunning, "7,9"},
        Objection{"a job that writes its logs there, for the policy", 0,
                  [](PolicyDeletionTest& t) {
                      // Only logPolicy is filled in, so a query that looked at dataPolicy alone
                      // would miss job 12.
                      t.sql("INSERT INTO JMJobInfo (jobId, quadrelId, state) VALUES (12, 2, 1)");
                      t.sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, logPolicy) VALUES (12, 2, " +
                            std::to_string(t.m_policy) + ")");
                  },
                  kJobsRunning, "12"},
        Objection{"archive files on the copy", 2,
                  [](PolicyDeletionTest& t) {
                      t.sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (50, 2, " +
                            std::to_string(t.m_secondary) + ")");
                  },
                  kHoldsData, ""},
        Objection{"archive files on a copy of the policy", 0,
                  [](PolicyDeletionTest& t) {
                      // The file lies on the primary copy, but the whole policy is asked about:
                      // data on one of its copies is enough to refuse.
                      t.sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (50, 2, " +
                            std::to_string(t.m_primary) + ")");
                  },
                  kHoldsData, ""},
        Objection{"a subclient that backs up there", 0,
                  [](PolicyDeletionTest& t) {
                      t.sql("INSERT INTO APP_Application (id, clientId, dataArchGrpID) VALUES (30, 3, " +
                            std::to_string(t.m_policy) + ")");
                  },
                  kSubclientsAssigned, ""},
        Objection{"a subclient that writes its logs there", 0,
                  [](PolicyDeletionTest& t) {
                      // The data policy is 0 here, which leaves the log assignment as the only
                      // link to the policy.
                      t.sql("INSERT INTO APP_Application (id, clientId, dataArchGrpID, logArchGrpID) VALUES (31, 3, 0, " +
                            std::to_string(t.m_policy) + ")");
                  },
                  kSubclientsAssigned, ""}),
    [](const testing::TestParamInfo<Objection>& info) { return "Case" + std::to_string(info.index); });

// Deployment 3's running job 7 is not this deployment's job 7, which left the
// job table; archive files on another policy's copy are not on this one's,
// and that copy is no copy of this policy.
TEST_F(PolicyDeletionTest, RowsOfOtherDeploymentsAndPoliciesStandInNobodysWay) {
    // A join of the two job tables on jobId alone would pair backup row (7, 2) with job row (7, 3)
    // and report job 7 as running. The quadrelId has to match as well.
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, dataPolicy) VALUES (7, 2, " + std::to_string(m_policy) + ");"
        "INSERT INTO JMJobInfo (jobId, quadrelId, state) VALUES (7, 3, 1);"
        "INSERT INTO archGroup (id, name) VALUES (990, 'Other');"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (991, 990, 1, 'OtherPrimary');"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (50, 2, 991)");
    DeleteArchGroupCopyRet_t ret;
    ASSERT_EQ(check(0, ret), 0);
    EXPECT_EQ(ret.amErrorCode, 0);
    EXPECT_EQ(ret.jobIdList, "");
    DeleteArchGroupCopyRet_t otherCopy;
    // Copy 991 exists, but the request names it under m_policy. The refusal comes back as the
    // result, just like the objections in the table above.
    EXPECT_EQ(deleteCopy(991, otherCopy), kNoSuchPolicyOrCopy);
    // The three are the primary and secondary copies and copy 991.
    EXPECT_EQ(count("archGroupCopy"), 3);
}

// Each row fails a different half of the condition: job 7 has the right policy but no row in
// JMJobInfo, and job 8 has that row but the wrong policy. A job counts only when both halves hold.
TEST_F(PolicyDeletionTest, JobsThatLeftTheJobTableStandInNobodysWay) {
    // Job 8, another policy's, still runs; job 7 of this policy does not.
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, dataPolicy) VALUES (7, 2, " + std::to_string(m_policy) + "),"
        " (8, 2, " + std::to_string(m_policy + 1000) + ");"
        "INSERT INTO JMJobInfo (jobId, quadrelId, opType, state) VALUES (8, 2, 4, 1)");
    DeleteArchGroupCopyRet_t ret;
    ASSERT_EQ(check(m_secondary, ret), 0);
    EXPECT_EQ(ret.amErrorCode, 0);
    EXPECT_EQ(ret.jobIdList, "");
}

}  // namespace
