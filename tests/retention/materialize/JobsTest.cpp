// Picking, unpicking and checking single snapshot jobs: what each procedure
// is handed, what its answer becomes, and the transactions they run on.
#include <string>
#include <vector>

#include "frame/records/InProcessArgs.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "tests/retention/materialize/MaterializeTest.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace materializetest {
namespace {

using zk::test::g_recordedAnswer;
using zk::test::g_recordedInputs;

ArchiveJobId_t job(int jobId) {
    ArchiveJobId_t id;
    id.jobId = jobId;
    return id;
}

class MaterializeJobs : public MaterializeTest {
protected:
    void SetUp() override {
        g_recordedInputs.clear();
        g_recordedAnswer.clear();
        setClock(localTime(2026, 3, 10, 9, 30) + 40);
        insertSubclient(500);
    }

    int status(int jobId) const {
        return static_cast<int>(catalog.scalar("SELECT materializationStatus FROM JMJobSnapshotStats WHERE jobId = " +
                                               std::to_string(jobId)));
    }
};

// The job list goes whole as one document in list order; a retVal other than
// 0 is logged with it and returned.
TEST_F(MaterializeJobs, PickAndUnpickListedJobs) {
    insertSnapJob(500, 1, 100);
    insertSnapJob(500, 2, 200);
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    std::vector<ArchiveJobId_t> jobs{job(2), job(1)};
    EXPECT_EQ(picker.pickJobs(kPolicy, jobs), 0);
    EXPECT_EQ(status(1), 101);
    EXPECT_EQ(status(2), 101);
    std::vector<ArchiveJobId_t> one{job(1)};
    EXPECT_EQ(picker.unpickJobs(kPolicy, one, 16, 0), 0);
    EXPECT_EQ(status(1), 104);
    EXPECT_EQ(status(2), 101);

    zk::test::ProcedureStandIn recording("archMaterializeSnapshotPickJobs", &zk::test::recordingBody);
    g_recordedAnswer = {9LL};
    std::vector<ArchiveJobId_t> none;
    EXPECT_EQ(picker.pickJobs(kPolicy, jobs), 9);
    EXPECT_EQ(picker.pickJobs(kPolicy, none), 9);
    ASSERT_EQ(g_recordedInputs.size(), 2u);
    EXPECT_EQ(zk::db::asText(g_recordedInputs[0][1]),
              "<r><h jobId=\"2\" quadrelId=\"2\" /><h jobId=\"1\" quadrelId=\"2\" /></r>");
    EXPECT_EQ(zk::db::asText(g_recordedInputs[1][1]), "<r></r>");
    EXPECT_TRUE(capture.contains("ArchMaterializeSnapshotPickJobs returned error code - [9] for archGroupId [10] "
                                 "jobList [<r></r>]"));
    g_recordedAnswer.clear();
    EXPECT_EQ(picker.pickJobs(kPolicy, jobs), 100);
}

// A new job is recorded at the current minute; the hourly roll-forward runs
// first for full, incremental and synthetic full backups only, and its failure
// stops the recording.
TEST_F(MaterializeJobs, PickNewJob) {
    zk::test::ProcedureStandIn recording("archMaterializeSnapshotPickNewJob", &zk::test::recordingBody);
    g_recordedAnswer = {5LL};
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickNewJob(7, 500, 33, 1234, 4, 3, nullptr), 0);
    ASSERT_EQ(g_recordedInputs.size(), 1u);
    const zk::db::DBRowValues expected{7LL, 500LL, 33LL, 1234LL, 4LL, 3LL, localTime(2026, 3, 10, 9, 30)};
    EXPECT_EQ(g_recordedInputs[0], expected);

    // Level 4 does not roll forward, so a failing start is not met there.
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 2005);
    EXPECT_EQ(picker.pickNewJob(7, 500, 33, 1234, 4, 3, nullptr), 2005);
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 2005);
    EXPECT_EQ(picker.pickNewJob(7, 500, 33, 1234, 64, 3, nullptr), 2);
    EXPECT_TRUE(capture.contains("updateAllPeriod returns failure, retCode[2]"));
    EXPECT_EQ(g_recordedInputs.size(), 1u);

    // No row: 100, and the own transaction rolled back.
    g_recordedAnswer.clear();
    EXPECT_EQ(picker.pickNewJob(8, 500, 33, 1234, 4, 3, nullptr), 100);
}

// Each call changes only the jobs it may: picking takes the listed job of the
// listed deployment that waits (41, not its twin on deployment 3) and leaves
// a copied (42) or withdrawn (43) one; unpicking puts back the policy's
// chosen jobs (44 at 102, 45 at 103), not 44's record on deployment 3, one
// chosen for policy 20 (46) or copied (47); by time it puts back those started before 400 (51 at 102, 52
// at 103), not one of policy 20 (53), one started at 400 (54), a copied one
// (55) or job 56, started at 500 though its record on deployment 3 started
// at 100. The listed jobs that change start at 500, after that time.
TEST_F(MaterializeJobs, ListedAndTimedCallsKeepToTheirJobs) {
    const struct {
        int jobId, quadrelId, start, status, policy, disabled;
    } rows[] = {
        {41, 2, 500, 104, 10, 0}, {41, 3, 500, 104, 10, 0}, {42, 2, 100, 100, 10, 0}, {43, 2, 500, 104, 10, 1},
        {44, 2, 500, 102, 10, 0}, {44, 3, 500, 102, 10, 0}, {45, 2, 500, 103, 10, 0}, {46, 2, 100, 101, 20, 0}, {47, 2, 100, 100, 10, 0},
        {51, 2, 100, 102, 10, 0}, {52, 2, 100, 103, 10, 0}, {53, 2, 100, 101, 20, 0}, {54, 2, 400, 101, 10, 0},
        {55, 2, 100, 100, 10, 0}, {56, 2, 500, 101, 10, 0},
    };
    for (const auto& r : rows)
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (" +
            std::to_string(r.jobId) + ", " + std::to_string(r.quadrelId) + ", 500, 1, " + std::to_string(r.start) +
            "); INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, appId, archGrpId, disabled)"
            " VALUES (" + std::to_string(r.jobId) + ", " + std::to_string(r.quadrelId) + ", " +
            std::to_string(r.status) + ", 500, " + std::to_string(r.policy) + ", " + std::to_string(r.disabled) + ")");
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (56, 3, 500, 1, 100)");
    const auto statuses = [&] {
        return catalog.text("SELECT group_concat(r, ' ') FROM (SELECT jobId || '/' || quadrelId || ':' ||"
                            " materializationStatus AS r FROM JMJobSnapshotStats ORDER BY jobId, quadrelId)");
    };
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    std::vector<ArchiveJobId_t> picked{job(41), job(42), job(43)};
    EXPECT_EQ(picker.pickJobs(kPolicy, picked), 0);
    std::vector<ArchiveJobId_t> unpicked{job(44), job(45), job(46), job(47)};
    EXPECT_EQ(picker.unpickJobs(kPolicy, unpicked, 16, 0), 0);
    EXPECT_EQ(picker.unpickJobsByTime(kPolicy, 400, 0, nullptr), 0);
    EXPECT_EQ(statuses(),
              "41/2:101 41/3:104 42/2:100 43/2:104 44/2:104 44/3:102 45/2:104 46/2:101 47/2:100 51/2:104 52/2:104 53/2:101"
              " 54/2:101 55/2:100 56/2:101");
}

// The real procedures: a new job waits to be chosen; unpicking by time puts
// the picked jobs started before it back.
TEST_F(MaterializeJobs, RecordAndUnpickByTime) {
    insertSubclient(499, 20);  // a subclient ahead of 500, on another policy
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickNewJob(31, 500, 33, 300, 4, 1, nullptr), 0);
    EXPECT_EQ(status(31), 104);
    EXPECT_EQ(catalog.scalar("SELECT archGrpId FROM JMJobSnapshotStats WHERE jobId = 31"), kPolicy);
    EXPECT_EQ(catalog.text("SELECT quadrelId || ':' || disabled || ':' || materializationJobId || ':' || unPickReason"
                           " || ':' || flags FROM JMJobSnapshotStats WHERE jobId = 31"),
              "2:0:0:0:0");  // recorded in the local deployment, waiting, neither withdrawn nor marked
    insertSnapJob(500, 32, 100, 101);
    insertSnapJob(500, 33, 500, 101);
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(picker.unpickJobsByTime(kPolicy, 400, 0, &tran), 0);
    EXPECT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(status(32), 104);
    EXPECT_EQ(status(33), 101);
}

TEST_F(MaterializeJobs, CheckPickedJobs) {
    sql("INSERT INTO archGroup (id, defaultSnapCopy) VALUES (9, 76)");  // another policy's snap copy
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.checkPickedJobs(kPolicy, nullptr), 80);
    EXPECT_TRUE(capture.contains("checkPickedJobs for moving snap to media: No snap copy for archGroupId [10]."));
    sql("INSERT INTO archGroup (id, defaultSnapCopy) VALUES (10, 77)");
    EXPECT_EQ(picker.checkPickedJobs(kPolicy, nullptr), 0);
    zk::test::ProcedureStandIn recording("archMaterializeSnapshotCheckPickedJobs", &zk::test::recordingBody);
    EXPECT_EQ(picker.checkPickedJobs(kPolicy, nullptr), -1);
    EXPECT_TRUE(capture.contains("checkPickedJobs failed."));
}

// Older waiting jobs of the subclient (job 10) are withdrawn, keeping the
// other disabled bits; the job itself, newer ones, copied or unpicked ones,
// withdrawn ones and the older job 8 of another subclient stay.
TEST_F(MaterializeJobs, UnpickOldJobs) {
    const struct Row {
        int jobId, status, disabled, after;
    } rows[] = {
        {1, 101, 0, 1}, {2, 103, 4, 5}, {3, 100, 0, 0},   {4, 104, 0, 0},
        {5, 102, 1, 1}, {6, 102, 0, 1}, {10, 101, 0, 0}, {11, 101, 0, 0},
    };
    for (const Row& r : rows) {
        insertSnapJob(500, r.jobId, r.jobId, r.status);
        sql("UPDATE JMJobSnapshotStats SET disabled = " + std::to_string(r.disabled) +
            " WHERE jobId = " + std::to_string(r.jobId));
    }
    insertSnapJob(501, 8, 8, 101);
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    // A transaction that cannot start withdraws nothing.
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 2005);
    EXPECT_EQ(picker.unpickOldJobs(500, 10, nullptr), 2005);
    EXPECT_EQ(catalog.scalar("SELECT disabled FROM JMJobSnapshotStats WHERE jobId = 1"), 0);
    EXPECT_EQ(picker.unpickOldJobs(500, 10, nullptr), 0);
    for (const Row& r : rows)
        EXPECT_EQ(catalog.scalar("SELECT disabled FROM JMJobSnapshotStats WHERE jobId = " + std::to_string(r.jobId)),
                  r.after)
            << r.jobId;
    EXPECT_EQ(catalog.scalar("SELECT disabled FROM JMJobSnapshotStats WHERE jobId = 8"), 0);
    EXPECT_EQ(picker.unpickOldJobs(500, 10, nullptr), 100);
}

// Subclient 501's newer job waits in policy 40: it is not subclient 500's.
TEST_F(MaterializeJobs, HasLastSnapJobMovedToTape) {
    insertSnapJob(501, 3, 300, 101, 40);
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    bool moved = false;
    int policy = -1;
    EXPECT_EQ(picker.hasLastSnapJobMovedToTape(500, moved, policy), 0);
    EXPECT_TRUE(moved);
    EXPECT_EQ(policy, 0);
    insertSnapJob(500, 1, 100, 100, 30);
    insertSnapJob(500, 2, 200, 101, 20);
    // Job 9 of the subclient on deployment 3, later and moved, is another deployment's.
    sql("INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, appId, archGrpId)"
        " VALUES (9, 3, 100, 500, 50)");
    EXPECT_EQ(picker.hasLastSnapJobMovedToTape(500, moved, policy), 0);
    EXPECT_FALSE(moved);
    EXPECT_EQ(policy, 20);
    sql("UPDATE JMJobSnapshotStats SET materializationStatus = 100 WHERE jobId = 2");
    EXPECT_EQ(picker.hasLastSnapJobMovedToTape(500, moved, policy), 0);
    EXPECT_TRUE(moved);
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    EXPECT_EQ(picker.hasLastSnapJobMovedToTape(500, moved, policy), 1);
    EXPECT_FALSE(moved);
    EXPECT_EQ(policy, 0);
}

}  // namespace
}  // namespace materializetest
