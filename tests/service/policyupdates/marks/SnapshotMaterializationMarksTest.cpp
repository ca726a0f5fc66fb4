// The materialisation and deferred-catalog states of snapshot jobs: the bulk
// status batch, all or nothing and independent of a caller's transaction, and
// the mark of a job that a workflow job has materialised.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBMutation.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "service/policyupdates/SnapshotStatusRecords.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// With this type the batch changes the deferred-catalog table, with kMaterialize the snapshot
// table. The number itself is handed to the procedure as its second input.
constexpr ZKOpType kDelayedCatalog = ZKOpType(95);
constexpr ZKOpType kMaterialize = ZKOpType(59);
constexpr const char* kMarkTag = "ArchiveManagerHX::markJobMaterializedInWorkflowJob";

// Jobs 10 (disabled bits 7, workflow job 7), 11 and 30 of deployment 2 and job
// 10 of deployment 3, in both statistics tables; job 20 of deployment 2 was
// prepared by job 10 of deployment 2, job 10 of deployment 3 by job 30 of
// deployment 2, and job 11 of deployment 2 by job 30 of deployment 3.
class SnapshotMarks : public zk::test::CatalogTest {
public:
    void SetUp() override { seed(); }

    // Runs again between cases, so it deletes before it inserts. Both statistics tables get the
    // same rows, which lets one starting text serve for both.
    void seed() {
        for (const char* table : {"JMJobSnapshotStats", "JMJobSnapDeferredCatalogStats"}) {
            // The two tables differ only in the names of their status and workflow job columns.
            const std::string columns = std::string(table) == "JMJobSnapshotStats"
                                            ? "materializationStatus, materializationJobId"
                                            : "catalogStatus, catalogJobId";
            ASSERT_EQ(catalog.exec(std::string("DELETE FROM ") + table + "; INSERT INTO " + table +
                                   " (jobId, quadrelId, disabled, appId, " + columns + ") VALUES"
                                   " (10, 2, 7, 1, 101, 7), (11, 2, 0, 1, 101, 0), (20, 2, 0, 1, 101, 0),"
                                   " (30, 2, 0, 1, 101, 0), (10, 3, 0, 1, 101, 0)"),
                      0);
        }
        // The first pair of columns names the job that was prepared, the second pair the job that
        // prepared it. The row (2, 20, 2, 10) thus reads: job 20 of deployment 2 was prepared by
        // job 10 of deployment 2. Job 30 exists as a preparer in deployments 2 and 3, so a lookup
        // by job id alone would find the wrong partner.
        ASSERT_EQ(catalog.exec("DELETE FROM JMPreparedJob; INSERT INTO JMPreparedJob (quadrelId, JobId,"
                               " preparedJobQDId, preparedJobId) VALUES (2, 20, 2, 10), (3, 10, 2, 30),"
                               " (2, 11, 3, 30)"),
                  0);
    }

    // "quadrel/job:status:workflow job:disabled" of every row of a table.
    std::string rows(const char* table) const {
        // Rows are sorted by deployment and then job, so job 10 of deployment 2 comes first; the
        // mask test depends on this when it cuts the text at the first space.
        const bool snapshot = std::string(table) == "JMJobSnapshotStats";
        const std::string status = snapshot ? "materializationStatus" : "catalogStatus";
        const std::string job = snapshot ? "materializationJobId" : "catalogJobId";
        return catalog.text("SELECT group_concat(r, ' ') FROM (SELECT quadrelId || '/' || jobId || ':' || " + status +
                            " || ':' || " + job + " || ':' || disabled AS r FROM " + table +
                            " ORDER BY quadrelId, jobId)");
    }
    std::string snapshots() const { return rows("JMJobSnapshotStats"); }
    std::string deferred() const { return rows("JMJobSnapDeferredCatalogStats"); }

    // No transaction can be passed here: the batch runs on its own, whatever the calling thread
    // has open.
    int setStatus(std::vector<ArchSnapshotStatus_t> list, ZKOpType opType) {
        SetSnapshotMaterializationStatusArgs_t args;
        args.list = std::move(list);
        return hx.setSnapshotMaterializationStatus(args, opType);
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// Valid for both tables after seed().
constexpr const char* kInitial = "2/10:101:7:7 2/11:101:0:0 2/20:101:0:0 2/30:101:0:0 3/10:101:0:0";

TEST_F(SnapshotMarks, TheBatchGetsTheListAsOneDocumentInListOrder) {
    zk::test::ProcedureStandIn standIn("ArchSetMaterializationStatusBulk", &zk::test::recordingBody);
    // The recorded inputs and the answer are globals shared by the tests, so they are set up
    // before use. The answer 0 is a row that reports success.
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer = {0LL};
    EXPECT_EQ(setStatus({{2, 11, 100, -1, 2, 3}, {3, 10, 101, 0, 0, 0}}, kMaterialize), 0);
    // An empty list is not skipped: the procedure is still called, with a document that has no
    // entries.
    EXPECT_EQ(setStatus({}, kDelayedCatalog), 0);
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 2u);
    EXPECT_EQ(zk::db::asText(zk::test::g_recordedInputs[0][0]),
              "<ListToUpdate>"
              "<Snapshotstatus QDID=\"2\" JobId=\"11\" MatStatus=\"100\" MaterializationJobId=\"-1\" Disabled=\"2\""
              " DisabledChangeBitmask=\"3\" />\n"
              "<Snapshotstatus QDID=\"3\" JobId=\"10\" MatStatus=\"101\" MaterializationJobId=\"0\" Disabled=\"0\""
              " DisabledChangeBitmask=\"0\" />\n"
              "</ListToUpdate>");
    EXPECT_EQ(zk::db::asInt64(zk::test::g_recordedInputs[0][1]), 59);
    EXPECT_EQ(zk::db::asText(zk::test::g_recordedInputs[1][0]), "<ListToUpdate></ListToUpdate>");
    EXPECT_EQ(zk::db::asInt64(zk::test::g_recordedInputs[1][1]), 95);
    // Leaves no answer behind for a later test that uses the same recording body.
    zk::test::g_recordedAnswer.clear();
}

TEST_F(SnapshotMarks, TheOperationTypeChoosesTheStatisticsThatChange) {
    // Materialisation also reaches the jobs that a listed job prepared, with the same status,
    // workflow job and masked bits. For job 10 with disabled 2 and mask 3, the stored 7 becomes 4
    // + 2 = 6, and the prepared job 20 goes from 0 to 2. The delayed catalog changes the listed
    // jobs only. Job 30 of deployment 2 takes job 10 of deployment 3 along, but not job 11, which
    // the job 30 of deployment 3 prepared.
    const struct {
        const char* name;
        ZKOpType opType;
        std::vector<ArchSnapshotStatus_t> list;
        const char* snapshots;
        const char* deferred;
    } cases[] = {
        {"delayed catalog", kDelayedCatalog, {{2, 10, 100, 9, 0, 0}, {2, 30, 102, 8, 0, 0}}, kInitial,
         "2/10:100:9:7 2/11:101:0:0 2/20:101:0:0 2/30:102:8:0 3/10:101:0:0"},
        {"materialisation, with the job prepared by a listed one", kMaterialize, {{2, 10, 100, 9, 2, 3}},
         "2/10:100:9:6 2/11:101:0:0 2/20:100:9:2 2/30:101:0:0 3/10:101:0:0", kInitial},
        {"a job that prepared one of another deployment", kMaterialize, {{2, 30, 100, 9, 0, 0}},
         "2/10:101:7:7 2/11:101:0:0 2/20:101:0:0 2/30:100:9:0 3/10:100:9:0", kInitial},
        {"a job that prepared none, of another deployment", kMaterialize, {{3, 10, 103, 4, 0, 0}},
         "2/10:101:7:7 2/11:101:0:0 2/20:101:0:0 2/30:101:0:0 3/10:103:4:0", kInitial},
        {"a job without a row", kMaterialize, {{2, 99, 100, 9, 0, 0}}, kInitial, kInitial},
        {"an empty list", kMaterialize, {}, kInitial, kInitial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(setStatus(c.list, c.opType), 0);
        EXPECT_EQ(snapshots(), c.snapshots);
        EXPECT_EQ(deferred(), c.deferred);
        // Every case commits, so both tables are rebuilt for the next one.
        seed();
    }
}

// Job 10 holds disabled bits 7 and workflow job 7 in both tables.
TEST_F(SnapshotMarks, OnlyMaskedBitsChangeAndWorkflowJobZeroKeepsTheStoredOne) {
    // The new bits are the stored ones outside the mask plus the given ones inside it. For the
    // last case that is 7 without 6, which leaves 1, plus 4 under mask 6, which gives 5. Only a
    // workflow job of 0 means keep; the negative -2 is stored as given.
    const struct {
        int workflowJob, disabled, mask;
        const char* row;
    } cases[] = {
        {0, 0xFF, 0, "2/10:100:7:7"},   // no mask: every bit as stored
        {9, 0, 1, "2/10:100:9:6"},      // clears bit 0 only
        {0, 0x8, 0x18, "2/10:100:7:15"},  // sets bit 3, leaves bit 4 clear
        {-2, 0x4, 0x6, "2/10:100:-2:5"},  // clears bit 1, keeps bit 2
    };
    for (const auto& c : cases) {
        // The same cases run against both tables, since the rule must not depend on the operation
        // type.
        for (const ZKOpType opType : {kDelayedCatalog, kMaterialize}) {
            SCOPED_TRACE(std::string(c.row) + " type " + std::to_string(opType));
            EXPECT_EQ(setStatus({{2, 10, 100, c.workflowJob, c.disabled, c.mask}}, opType), 0);
            const std::string table = opType == kDelayedCatalog ? deferred() : snapshots();
            // Takes the first entry, which is job 10 of deployment 2, the only one listed.
            EXPECT_EQ(table.substr(0, table.find(' ')), c.row);
            seed();
        }
    }
    // Job 20, prepared by job 10, keeps its own stored workflow job alike.
    ASSERT_EQ(catalog.exec("UPDATE JMJobSnapshotStats SET materializationJobId = 5 WHERE jobId = 20"), 0);
    // Zero is resolved row by row: job 20 keeps its 5 and does not inherit the 7 stored for job
    // 10, although the status 100 does carry over.
    EXPECT_EQ(setStatus({{2, 10, 100, 0, 0, 0}}, kMaterialize), 0);
    EXPECT_NE(snapshots().find("2/20:100:5:0"), std::string::npos) << snapshots();
}

// The second update (of the job prepared by job 10) is refused after the
// first has changed jobs 10 and 11: neither stays.
TEST_F(SnapshotMarks, AFailedUpdateUndoesTheWholeBatch) {
    // Job 20 is not listed in the materialisation batch and is reached only through job 10. The
    // deferred table has no such second step, so there the refusal sits on job 30, which is listed
    // itself.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON JMJobSnapshotStats WHEN OLD.jobId = 20 BEGIN"
                           " SELECT RAISE(ABORT, 'refused'); END;"
                           "CREATE TRIGGER refuseDeferred BEFORE UPDATE ON JMJobSnapDeferredCatalogStats"
                           " WHEN OLD.jobId = 30 BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    EXPECT_EQ(setStatus({{2, 10, 100, 9, 0, 1}, {2, 11, 100, 9, 0, 0}}, kMaterialize), 2);
    EXPECT_EQ(setStatus({{2, 10, 100, 9, 0, 1}, {2, 30, 100, 9, 0, 0}}, kDelayedCatalog), 2);
    // The procedure reports the failure as error 1 in its answer, while the caller of the method
    // gets 2.
    EXPECT_TRUE(log.contains("ArchSetMaterializationStatusBulk  returned an error [1]"));
    EXPECT_EQ(snapshots(), kInitial);
    EXPECT_EQ(deferred(), kInitial);
}

TEST_F(SnapshotMarks, ABatchThatCannotRunChangesNothing) {
    // All three faults end in 2, the failed commit included; this differs from
    // markJobMaterializedInWorkflowJob, which passes a commit's code through. Only the call fault
    // needs the name of a procedure to hit.
    const struct {
        Point point;
        const char* object;
    } faults[] = {{Point::Start, ""}, {Point::Call, "ArchSetMaterializationStatusBulk"}, {Point::Commit, ""}};
    for (const auto& f : faults) {
        log.clear();
        zk::db::faults::injectNext(f.point, 1025, f.object);
        EXPECT_EQ(setStatus({{2, 10, 100, 9, 0, 0}}, kMaterialize), 2);
        EXPECT_TRUE(log.contains("Problem while executing ArchSetMaterializationStatusBulk ["));
        EXPECT_EQ(snapshots(), kInitial);
    }
    // The recording body with an empty answer returns no row. The batch takes that for a failure,
    // since it has no word that the work was done.
    zk::test::ProcedureStandIn noRow("ArchSetMaterializationStatusBulk", &zk::test::recordingBody);
    zk::test::g_recordedAnswer.clear();
    EXPECT_EQ(setStatus({{2, 10, 100, 9, 0, 0}}, kMaterialize), 2);
    for (const auto& line : log.lines()) EXPECT_EQ(line.tag, "ArchiveManagerHX::setSnapshotMaterializationStatus");
}

// The caller's transaction holds the catalogue's write lock: the batch waits
// for it on its own connection and commits after the caller rolled back.
TEST_F(SnapshotMarks, ACallersRollbackLeavesTheBatchInPlace) {
    DBtran caller;
    ASSERT_EQ(caller.startTran(), 0);
    // This write is what makes the caller's transaction take the write lock that the batch then
    // has to wait for.
    ASSERT_EQ(hx.markJobMaterializedInWorkflowJob(77, 2, 30, &caller), 0);
    // The value -1 is not a result the test expects, so a batch that never set it would be
    // noticed. The thread writes it and this one reads it only after the join.
    int status = -1;
    std::thread batch([&] { status = setStatus({{2, 11, 100, 9, 0, 0}}, kMaterialize); });
    // Gives the batch time to reach the lock. Should the thread start later than this, it finds
    // the lock free and the expected result is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // This has to come before the join: the batch waits for the lock held here, and joining first
    // would leave this thread waiting for the batch.
    ASSERT_EQ(caller.rollbackTran(), 0);
    batch.join();
    EXPECT_EQ(status, 0);
    // Job 11 has the batch's values, while job 30 is back at 101 because the caller's mark was
    // rolled back.
    EXPECT_EQ(snapshots(), "2/10:101:7:7 2/11:100:9:0 2/20:101:0:0 2/30:101:0:0 3/10:101:0:0");
}

// The caller's transaction on this thread holds the write lock the batch
// would wait for: it fails at once, and the caller's transaction goes on.
TEST_F(SnapshotMarks, ACallersTransactionOnThisThreadIsNeitherJoinedNorAwaited) {
    DBtran caller;
    ASSERT_EQ(caller.startTran(), 0);
    ASSERT_EQ(hx.markJobMaterializedInWorkflowJob(77, 2, 30, &caller), 0);
    // The limit of two seconds tells an immediate refusal from a wait for the lock that runs out.
    // Waiting would be pointless, since the thread that holds the lock is the one that would be
    // blocked.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(setStatus({{2, 11, 100, 9, 0, 0}}, kMaterialize), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(log.contains("Problem while executing ArchSetMaterializationStatusBulk [a transaction of this thread"));
    // The refused batch has not harmed the open transaction: its commit succeeds and the mark on
    // job 30 is stored.
    ASSERT_EQ(caller.commitTran(), 0);
    EXPECT_EQ(snapshots(), "2/10:101:7:7 2/11:101:0:0 2/20:101:0:0 2/30:100:77:0 3/10:101:0:0");
    EXPECT_EQ(setStatus({{2, 11, 100, 9, 0, 0}}, kMaterialize), 0) << "once it ended, the batch runs";
}

// A stand-in that writes the finalised row and then reports errors 5 and 7.
int finaliseThenRefuse(zk::db::ProcCall& call) {
    const zk::db::mutation::TestsOwnSql own;
    // The inputs arrive as deployment, snapshot job and workflow job, so the workflow job for the
    // SET part is the third one.
    const int rc = call.exec("UPDATE JMJobSnapshotStats SET materializationStatus = ?1, materializationJobId = ?2"
                             " WHERE quadrelId = ?3 AND jobId = ?4",
                             {100LL, call.input(2), call.input(0), call.input(1)});
    // The body itself returns 0 here, so the failure is carried by the row alone. That separates a
    // reported error from a call that fails.
    if (rc == 0) call.yield({5LL, 7LL});
    return rc;
}

TEST_F(SnapshotMarks, AMaterialisedJobIsDoneForItsWorkflowJob) {
    // The workflow job comes first, then the deployment and the snapshot job. The row of job 30
    // gets status 100 and workflow job 77.
    EXPECT_EQ(hx.markJobMaterializedInWorkflowJob(77, 2, 30, nullptr), 0);
    EXPECT_EQ(hx.markJobMaterializedInWorkflowJob(77, 2, 99, nullptr), 0) << "a job without a row";
    DBtran caller;
    ASSERT_EQ(caller.startTran(), 0);
    EXPECT_EQ(hx.markJobMaterializedInWorkflowJob(78, 3, 10, &caller), 0);
    EXPECT_TRUE(caller.isActive()) << "the caller's transaction is the caller's to end";
    // The mark on job 10 of deployment 3 is missing here because it has not been committed; the
    // same read after the commit shows it as 100:78.
    EXPECT_EQ(snapshots(), "2/10:101:7:7 2/11:101:0:0 2/20:101:0:0 2/30:100:77:0 3/10:101:0:0");
    ASSERT_EQ(caller.commitTran(), 0);
    EXPECT_EQ(snapshots(), "2/10:101:7:7 2/11:101:0:0 2/20:101:0:0 2/30:100:77:0 3/10:100:78:0");
    EXPECT_EQ(deferred(), kInitial);

    zk::test::ProcedureStandIn noRow("ArchOnJobMaterialized", &zk::test::recordingBody);
    zk::test::g_recordedAnswer.clear();
    zk::test::g_recordedInputs.clear();
    // In contrast to the status batch, a procedure that returns no row is taken as success.
    EXPECT_EQ(hx.markJobMaterializedInWorkflowJob(79, 2, 11, nullptr), 0) << "no row counts as done";
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    // The procedure gets deployment, job and workflow job, which is not the order of the method's
    // own parameters.
    EXPECT_EQ(zk::test::g_recordedInputs[0], (zk::db::DBRowValues{2LL, 11LL, 79LL}));
}

TEST_F(SnapshotMarks, AReportedErrorRollsBackOnlyTheOwnTransaction) {
    zk::test::ProcedureStandIn refusing("ArchOnJobMaterialized", &finaliseThenRefuse);
    EXPECT_EQ(hx.markJobMaterializedInWorkflowJob(77, 2, 30, nullptr), 2);
    EXPECT_TRUE(log.contains("Stored Proc returned errors (5, 7) while finalizing db entries for materialized snapshot"
                             " job (2/30)"));
    EXPECT_EQ(snapshots(), kInitial);
    DBtran caller;
    ASSERT_EQ(caller.startTran(), 0);
    // The same failure inside a caller's transaction leaves the UPDATE in place, and the commit
    // below makes it permanent. A caller that gets 2 and does not want the half-finished mark has
    // to roll back itself.
    EXPECT_EQ(hx.markJobMaterializedInWorkflowJob(77, 2, 30, &caller), 2);
    ASSERT_TRUE(caller.isActive());
    ASSERT_EQ(caller.commitTran(), 0);
    EXPECT_EQ(snapshots(), "2/10:101:7:7 2/11:101:0:0 2/20:101:0:0 2/30:100:77:0 3/10:101:0:0")
        << "what the caller's transaction holds is the caller's to keep";
}

TEST_F(SnapshotMarks, DatabaseFailuresOfTheMarkAreReported) {
    // A start or a call that fails answers 2, a commit that fails answers with the database code
    // 1025.
    const struct {
        Point point;
        const char* object;
        int status;
        const char* line;
    } cases[] = {
        {Point::Start, "", 2, "Error starting transaction"},
        {Point::Call, "ArchOnJobMaterialized", 2,
         "Error fininalizing database entries for materialized snapshot job (2/30): "},
        {Point::Commit, "", 1025, "Error committing transaction: [1025, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        log.clear();
        zk::db::faults::injectNext(c.point, 1025, c.object);
        EXPECT_EQ(hx.markJobMaterializedInWorkflowJob(77, 2, 30, nullptr), c.status);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(snapshots(), kInitial);
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.tag, kMarkTag);
            // The lines are filed under the workflow job 77, the first argument, and not under the
            // snapshot job 30, which appears only in the message text.
            EXPECT_EQ(line.jobId, 77);
        }
    }
}

}  // namespace
