// The backup-copy workflow's questions about snapshot jobs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "service/snapchecks/PreviousPolicySnapsMsgs.h"
#include "service/snapchecks/SnapJobRecords.h"
#include "tests/service/snapchecks/snapmedia/SnapMediaTestKit.h"

namespace {

using snapmediatest::StandIn;
using Row = zk::db::DBRowValues;

// The tests post kRequest to the session and look for the answer under kReply.
constexpr uint64_t kRequest = 0x0D0001CB, kReply = 0x0D0001F4;

// The message is tested through the session, from posted bytes to the captured reply; the other
// questions are put to hx directly.
class MaterializationQueries : public snapmediatest::SnapMediaTest {
protected:
    // The reply as plain values, with the name held as a string of its own, so that a whole answer
    // can be compared after the reply has gone out.
    struct Answer {
        int64_t status;
        int32_t allMaterialized;
        int64_t pendingJobId;
        std::string name;
        bool operator==(const Answer&) const = default;
    };
    // Posts the request and reads the reply's name while it is sent.
    Answer ask(uint64_t appId, uint64_t archGroupId) {
        ZKA_AreAllSnapsInPreviousSPMaterializedReq_t req{appId, archGroupId};
        // The buffer is given the address of the local req. That holds because send() posts the
        // request and collects the reply before ask() returns.
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        return send(&buffer);
    }
    Answer send(zksDatabuf* buffer) {
        // Stays (null) when the reply carries a null name pointer, which keeps that case apart
        // from an empty name.
        std::string name = "(null)";
        // The reply holds only a pointer to the name, so the text is copied here, while the send
        // is under way; the numbers are read from the captured reply afterwards.
        net.setSink([&name](uint64_t, uint64_t, const void* data, size_t) {
            const auto* reply = static_cast<const ZKA_AreAllSnapsInPreviousSPMaterializedResp_t*>(data);
            if (reply->pendingArchGroup) name = reply->pendingArchGroup;
        });
        // Replies to earlier requests are dropped so that onlyReply finds just the one for this
        // post.
        net.clearReplies();
        session.post(kRequest, 0, buffer);
        const auto reply = onlyReply<ZKA_AreAllSnapsInPreviousSPMaterializedResp_t>(kReply);
        return {reply.status, reply.allMaterialized, reply.pendingJobId, name};
    }
};

// A request too short to read, or none, reaches no procedure: status 34 and an
// empty policy name, never a null one.
TEST_F(MaterializationQueries, AShortOrMissingRequestAnswersBadParameterWithAnEmptyName) {
    StandIn standIn("archAreAllPreviousSnapsInOtherSPMaterialized");
    // A row that would name job 61 and gold. If the request got as far as the procedure, those
    // values would show in the answer.
    snapmediatest::answerRows = {Row{-1LL, 61LL, 2LL, std::string("gold"), 0LL}};
    ZKA_AreAllSnapsInPreviousSPMaterializedReq_t req{7, 5};
    // Eight bytes cannot hold the two 64-bit ids of the request, so the size given makes it too
    // short even though req itself is complete.
    zksDatabuf shortBuffer{8, 8, 0, &req};
    for (zksDatabuf* buffer : {&shortBuffer, static_cast<zksDatabuf*>(nullptr)}) {
        EXPECT_EQ(send(buffer), (Answer{34, 0, 0, ""}));
    }
}

TEST_F(MaterializationQueries, TheRequestNamesAJobWaitingInAnotherPolicy) {
    // For subclient 7 with policy 5 left out, only job 52 counts: 50 is in policy 5 itself, 51 is
    // disabled and 53 has status 100. Job 52 is in deployment 3, so the question is not tied to
    // one deployment.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name) VALUES (6, 'silver');"
                           "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled, appId,"
                           " archGrpId) VALUES (50, 2, 102, 0, 7, 5), (52, 3, 101, 0, 7, 6), (51, 2, 103, 1, 7, 6),"
                           " (53, 2, 100, 0, 7, 6)"),
              0);
    Answer a = ask(7, 5);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.allMaterialized, 0);
    EXPECT_EQ(a.pendingJobId, 52);
    EXPECT_EQ(a.name, "silver");
    // A reply that cannot be sent is logged.
    net.setFailSends(true);
    ZKA_AreAllSnapsInPreviousSPMaterializedReq_t unsent{7, 5};
    // Posted without ask(), which expects a reply to read; here the send fails.
    post(kRequest, unsent);
    net.setFailSends(false);
    EXPECT_TRUE(capture.contains("Error sending response ZKA_ARE_ALL_SNAPS_IN_PREVIOUS_SP_MATERIALIZED_RESP - error ["));
    // Ids too wide for their columns name no job: the answer of a failed read,
    // never that of subclient 7 or of policy 5 excluded.
    for (const auto& [app, policy] : {std::pair{0x100000007ull, 6ull}, std::pair{7ull, 0x100000005ull}}) {
        a = ask(app, policy);
        EXPECT_EQ(a.status, 100);
        EXPECT_EQ(a.allMaterialized, 0);
        EXPECT_EQ(a.pendingJobId, 0);
        EXPECT_EQ(a.name, "");
    }
    // The log keeps the full id as it was sent: 4294967303 is 4294967296 + 7.
    EXPECT_EQ(linesWith("input params: appId [4294967303], archGroupId [6]"), 1);
    // Subclient 8 has no jobs, which counts as all materialized with status 0. A failed read
    // differs in both fields: it has an error status and allMaterialized 0.
    a = ask(8, 5);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.allMaterialized, 1);
    EXPECT_EQ(a.pendingJobId, 0);
    EXPECT_EQ(a.name, "");

    // Each waiting status keeps job 52 named ahead of job 54, which waits
    // later; once 52 is materialized, 54 is named.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled, appId,"
                           " archGrpId) VALUES (54, 2, 104, 0, 7, 6)"),
              0);
    // 101 to 104 all count as waiting. Only 100 releases job 52, and then the answer moves on to
    // job 54 and does not become all materialized.
    const struct {
        int statusOf52;
        int64_t pending;
    } waits[] = {{101, 52}, {102, 52}, {103, 52}, {104, 52}, {100, 54}};
    for (const auto& w : waits) {
        ASSERT_EQ(catalog.exec("UPDATE JMJobSnapshotStats SET materializationStatus = " + std::to_string(w.statusOf52) +
                               " WHERE jobId = 52"),
                  0);
        a = ask(7, 5);
        EXPECT_EQ(a.allMaterialized, 0) << w.statusOf52;
        EXPECT_EQ(a.pendingJobId, w.pending) << w.statusOf52;
    }

    // The database error is passed on as the reply's status, and allMaterialized stays 0, so a
    // failure cannot be read as a finished policy.
    failCall("archAreAllPreviousSnapsInOtherSPMaterialized");
    a = ask(7, 5);
    EXPECT_EQ(a.status, 2011);
    EXPECT_EQ(a.allMaterialized, 0);
    EXPECT_EQ(a.name, "");
    EXPECT_EQ(linesWith("ArchAreAllPreviousSnapsInOtherSPMaterialized failed to exceute with error[2011/"), 1);
}

TEST_F(MaterializationQueries, TheProceduresRowIsReadAsTheCallerNeedsIt) {
    StandIn standIn("archAreAllPreviousSnapsInOtherSPMaterialized");
    const struct {
        std::vector<Row> rows;
        int64_t status;
        int32_t all;
        int64_t jobId;
        // The row's last column is an error code and is looked at first: with 5 there, job 60 and
        // gold are left out of the reply. Otherwise the first column decides, 2 for all
        // materialized and -1 for a job still waiting. No row at all gives 100.
        const char* name;
    } cases[] = {
        {{}, 100, 0, 0, ""},
        {{Row{1LL, 60LL, 2LL, std::string("gold"), 5LL}}, 5, 0, 0, ""},
        {{Row{2LL, 0LL, 0LL, std::string(""), 0LL}}, 0, 1, 0, ""},
        {{Row{-1LL, 61LL, 2LL, std::string("gold"), 0LL}}, 0, 0, 61, "gold"},
    };
    for (const auto& c : cases) {
        snapmediatest::answerRows = c.rows;
        const Answer a = ask(7, 5);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.allMaterialized, c.all);
        EXPECT_EQ(a.pendingJobId, c.jobId);
        EXPECT_EQ(a.name, c.name);
    }
    // Only the row with code 5 writes this line; the empty result does not.
    EXPECT_EQ(linesWith("ArchAreAllPreviousSnapsInOtherSPMaterialized returned error[5]"), 1);
}

TEST_F(MaterializationQueries, TheCycleIsDoneWhenNoWaitingJobHasGoodSnapshotData) {
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy) VALUES (51, 5, 1), (52, 5, 1),"
                           " (53, 5, 0);"
                           "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled, appId)"
                           " VALUES (70, 2, 102, 0, 7), (71, 2, 101, 0, 7), (72, 2, 100, 0, 8), (73, 2, 103, 0, 9),"
                           " (74, 2, 103, 1, 10);"
                           "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, disabled)"
                           // 70: on 51 one of its rows disabled (256), on 52 not yet copied; 71: only on a
                           // non-snapshot copy; 73: good on both snapshot copies; 74 is withdrawn.
                           " VALUES (70, 2, 51, 1, 100, 0), (70, 2, 51, 2, 100, 256), (70, 2, 52, 1, 101, 0),"
                           " (71, 2, 53, 1, 100, 0),"
                           " (73, 2, 51, 1, 100, 0), (73, 2, 52, 1, 100, 0), (74, 2, 51, 1, 100, 0)"),
              0);
    // Each of apps 11 to 17 has waiting jobs with good data but for one thing: 11 to 13 wait with status 101,
    // 102 and 104; 14's row carries disabled bit 1, not 256; 15's only good row is of another deployment;
    // 16's row on copy 52 is not yet written (status 50); 17 has two such jobs, 83 and 82.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled, appId)"
                           " VALUES (75, 2, 101, 0, 11), (76, 2, 102, 0, 12), (77, 2, 104, 0, 13), (78, 2, 103, 0, 14),"
                           " (80, 2, 103, 0, 15), (81, 2, 103, 0, 16), (83, 2, 103, 0, 17), (82, 2, 103, 0, 17);"
                           "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, disabled)"
                           " VALUES (75, 2, 51, 1, 100, 0), (76, 2, 51, 1, 100, 0), (77, 2, 51, 1, 100, 0),"
                           " (78, 2, 51, 1, 100, 1), (80, 3, 51, 1, 100, 0), (81, 2, 51, 1, 100, 0),"
                           " (81, 2, 52, 1, 50, 0), (83, 2, 51, 1, 100, 0), (82, 2, 51, 1, 100, 0)"),
              0);
    // The step tells where the decision fell. At 1 the subclient has no waiting job: 72 is at 100
    // and 74 is withdrawn. At 2 jobs wait but none has good data on a snapshot copy, as with 70
    // and 71. At 3 such a job is named, and for subclient 17 it is the lower id, 82, although 83
    // was written first. Job 81 shows that one good copy is enough.
    const struct {
        int appId;
        bool all;
        int step, jobId;
    } cases[] = {{8, true, 1, -1},   {10, true, 1, -1},  {7, true, 2, -1},   {9, false, 3, 73},
                 {11, false, 3, 75}, {12, false, 3, 76}, {13, false, 3, 77}, {14, false, 3, 78},
                 {15, true, 2, -1},  {16, false, 3, 81}, {17, false, 3, 82}};
    for (const auto& c : cases) {
        // A new result for each subclient, so that no value from the previous one can satisfy the
        // checks.
        CycleSnapDataRet_t ret;
        EXPECT_EQ(hx.areAllSnapShotBackupsForCycleMaterialized(c.appId, ret), 0);
        EXPECT_EQ(ret.allMaterialized, c.all) << c.appId;
        EXPECT_EQ(ret.whereReturned, c.step) << c.appId;
        EXPECT_EQ(ret.problemJobId, c.jobId) << c.appId;
    }
    injectFetchFault(2011);
    CycleSnapDataRet_t ret;
    // 9 is none of the steps, so finding it again shows that a failed read leaves the caller's
    // result untouched.
    ret.whereReturned = 9;
    EXPECT_EQ(hx.areAllSnapShotBackupsForCycleMaterialized(7, ret), 2011);
    EXPECT_EQ(ret.whereReturned, 9);
    EXPECT_EQ(linesWith("ArchAreAllSnapshotsForCurrentCycleMaterialized failed to execute: "), 1);
}

TEST_F(MaterializationQueries, TheJobListReadsALoneRowsErrorAndTakesDeferredCatalogJobsForType95) {
    {
        // Held in a block of its own, because the rest of the test needs the real procedure back
        // in place.
        StandIn standIn("ArchGetJobsToMaterialize");
        // The first column is the row's error code: 7 in failing, 0 in good.
        const Row failing{7LL, 2LL, 40LL, 5LL, 51LL, 7LL, 101LL, 0LL}, good{0LL, 2LL, 41LL, 5LL, 51LL, 7LL, 102LL, 0LL};
        const struct {
            std::vector<Row> rows;
            int rc;
            // As with the deferred catalog list, a lone row's code becomes the return code and the
            // row is still listed; with a second row the 7 is passed over and the call returns 0.
            size_t listed;
        } cases[] = {{{}, 220, 0}, {{failing}, 7, 1}, {{failing, good}, 0, 2}};
        for (const auto& c : cases) {
            snapmediatest::answerRows = c.rows;
            GetJobsToMaterializeRet_t ret;
            EXPECT_EQ(hx.getJobsToMaterialize({5, 0, 0}, ret, static_cast<ZKOpType>(0)), c.rc);
            EXPECT_EQ(ret.jobs.size(), c.listed);
        }
        failCall("ArchGetJobsToMaterialize");
        GetJobsToMaterializeRet_t ret;
        // 222 stands for a failed call, 220 for an empty result.
        EXPECT_EQ(hx.getJobsToMaterialize({5, 0, 0}, ret, static_cast<ZKOpType>(0)), 222);
        EXPECT_EQ(linesWith("Problem while executing ArchGetJobsToMaterialize ["), 1);
    }
    // One waiting job in each table: 60 for the backup copy and 62 for the deferred catalog. Their
    // deployments and workflow jobs differ, so the list shows which table it was read from. Job 61
    // has status 100 and must not appear.
    ASSERT_EQ(catalog.exec("INSERT INTO archMaterializeSnapshotProp (archGroupId, enabled, sourceCopyId) VALUES (5, 1, 55);"
                           "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled,"
                           " materializationJobId, appId, archGrpId) VALUES (60, 2, 104, 0, 800, 7, 5), (61, 2, 100, 0, 0, 7, 5);"
                           "INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId, catalogStatus, disabled,"
                           " catalogJobId, appId, archGrpId) VALUES (62, 3, 102, 0, 900, 7, 5)"),
              0);
    const auto text = [](const ArchGetJobsToMaterialize_t& j) {
        return std::vector<int>{j.errorCode, j.quadrelId, j.jobId, j.archgroupId, j.copyId, j.appId,
                                j.materializationStatus, j.materializationJobId};
    };
    GetJobsToMaterializeRet_t ret;
    EXPECT_EQ(hx.getJobsToMaterialize({5, 0, 0}, ret, static_cast<ZKOpType>(0)), 0);
    ASSERT_EQ(ret.jobs.size(), 1u);
    // Copy 55 comes from policy 5's property row, the rest from the job's own row.
    EXPECT_EQ(text(ret.jobs[0]), std::vector<int>({0, 2, 60, 5, 55, 7, 104, 800}));
    ret.jobs.clear();
    // Type 95 turns this call to the deferred catalog table, and the catalogue status 102 and
    // catalogue job 900 arrive in the materialization fields. The copy is 0: policy 5's 55 belongs
    // to the other workflow. In getVSAChildJobsToProcess it is type 96 that reads the deferred
    // catalog.
    EXPECT_EQ(hx.getJobsToMaterialize({5, 0, 0}, ret, static_cast<ZKOpType>(95)), 0);
    ASSERT_EQ(ret.jobs.size(), 1u);
    EXPECT_EQ(text(ret.jobs[0]), std::vector<int>({0, 3, 62, 5, 0, 7, 102, 900}));
    ret.jobs.clear();
    EXPECT_EQ(hx.getJobsToMaterialize({6, 0, 0}, ret, static_cast<ZKOpType>(95)), 220);

    // Policy 5's jobs in every waiting status, oldest first, each with policy
    // 5's source copy; job 59 waits in policy 6 (whose source copy is 66), job
    // 66 is withdrawn; job 67 waits in policy 7, which names no source copy.
    // A backup-copy job asked keeps its own jobs only. Job 63 of deployment 2,
    // written after deployment 3's, lists before it.
    ASSERT_EQ(catalog.exec("INSERT INTO archMaterializeSnapshotProp (archGroupId, enabled, sourceCopyId) VALUES (6, 1, 66);"
                           "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled,"
                           " materializationJobId, appId, archGrpId) VALUES (59, 2, 101, 0, 800, 7, 6),"
                           " (63, 3, 101, 0, 0, 7, 5), (63, 2, 101, 0, 0, 7, 5), (64, 2, 102, 0, 801, 7, 5), (65, 2, 103, 0, 800, 7, 5),"
                           " (66, 2, 103, 1, 800, 7, 5), (67, 2, 101, 0, 0, 7, 7)"),
              0);
    using JobAndCopy = std::pair<int, int>;
    // Expects success, so it suits only lists that hold at least one job; an empty one would
    // return 220.
    const auto listed = [this](GetJobsToMaterializeArgs_t args) {
        GetJobsToMaterializeRet_t got;
        EXPECT_EQ(hx.getJobsToMaterialize(args, got, static_cast<ZKOpType>(0)), 0);
        std::vector<JobAndCopy> jobs;
        for (const auto& j : got.jobs) jobs.emplace_back(j.jobId, j.copyId);
        return jobs;
    };
    // Job 63 is listed twice because it waits in deployments 2 and 3. The pairs leave the
    // deployment out, so the order of the two is checked separately below.
    EXPECT_EQ(listed({5, 0, 0}), (std::vector<JobAndCopy>{{60, 55}, {63, 55}, {63, 55}, {64, 55}, {65, 55}}));
    EXPECT_EQ(listed({5, 2, 0}), (std::vector<JobAndCopy>{{60, 55}, {63, 55}}));
    GetJobsToMaterializeRet_t page;
    // Asked again without listed() to see the deployment. The limit of two falls between the two
    // rows of job 63, and the row kept is deployment 2's.
    EXPECT_EQ(hx.getJobsToMaterialize({5, 2, 0}, page, static_cast<ZKOpType>(0)), 0);
    ASSERT_EQ(page.jobs.size(), 2u);
    EXPECT_EQ(page.jobs[1].quadrelId, 2);
    EXPECT_EQ(listed({5, 1, 0}), (std::vector<JobAndCopy>{{60, 55}}));
    EXPECT_EQ(listed({7, 0, 0}), (std::vector<JobAndCopy>{{67, 0}}));
    // Four jobs carry 800, but 59 is in policy 6 and 66 is withdrawn, which leaves 60 and 65.
    EXPECT_EQ(listed({5, 0, 800}), (std::vector<JobAndCopy>{{60, 55}, {65, 55}}));
}

// Job 89's backup level lies ahead of job 90's, which deployment 3 does not hold.
TEST_F(MaterializationQueries, TheSnapToMediaSourceCopyAndTheBackupLevel) {
    // Policies 6 and 7 name no source copy and fall back on their default snapshot copy, which is
    // 71 for policy 7 and 0, meaning none, for policy 6. Policy 8 names copy 81 but is turned off.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name, defaultSnapCopy) VALUES (6, 'silver', 0), (7, 'x', 71);"
                           "INSERT INTO archMaterializeSnapshotProp (archGroupId, enabled, sourceCopyId) VALUES"
                           " (5, 1, 51), (6, 1, 0), (7, 1, 0), (8, 0, 81);"
                           "INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (51, 0, 0), (71, 0, 1);"
                           "INSERT INTO JMBkpStats (jobId, quadrelId, bkpLevel) VALUES (89, 2, 1), (90, 2, 64)"),
              0);
    // The same rules as for the deferred catalog source copy: 0 days and 0 cycles on copy 51 is
    // zero retention, one cycle on 71 is not, and a missing default copy gives 80 with everything
    // reset. Policy 9 has no property row, which is no error.
    const struct {
        int policy, rc;
        bool enabled;
        int copyId;
        bool zeroRetention;
    } cases[] = {{5, 0, true, 51, true}, {7, 0, true, 71, false}, {6, 80, false, 0, false}, {8, 0, false, 0, false},
                 {9, 0, false, 0, false}};
    for (const auto& c : cases) {
        bool enabled = true, zeroRetention = true;
        // -1 and the two true values above are never the answer of a disabled policy, so stale
        // outputs would be noticed.
        int copyId = -1;
        EXPECT_EQ(hx.getSnapToTapeSourceCopy(c.policy, enabled, copyId, zeroRetention), c.rc) << c.policy;
        EXPECT_EQ(enabled, c.enabled) << c.policy;
        EXPECT_EQ(copyId, c.copyId) << c.policy;
        EXPECT_EQ(zeroRetention, c.zeroRetention) << c.policy;
    }
    ZKBkpLevel level = static_cast<ZKBkpLevel>(-1);
    EXPECT_EQ(hx.getJobBackUpLevel(90, 2, level), 0);
    EXPECT_EQ(level, 64);
    // Job 90 exists in deployment 2 only. The call returns 100 and the level keeps the 64 read
    // before, so a caller must check the code before using the level.
    EXPECT_EQ(hx.getJobBackUpLevel(90, 3, level), 100);
    EXPECT_EQ(level, 64);
    EXPECT_EQ(linesWith("getJobBackUpLevel: "), 1);
}

TEST_F(MaterializationQueries, AJobMovesToMediaWhileItWaitsWithItsPolicysDeferredDays) {
    // The jobs that should move cover the four waiting statuses 101 to 104. Policy 5 defers by 4
    // days; policy 6 has no property row.
    ASSERT_EQ(catalog.exec("INSERT INTO archMaterializeSnapshotProp (archGroupId, enabled, sourceCopyId, deferredDays)"
                           " VALUES (5, 1, 51, 4);"
                           "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled, appId,"
                           " archGrpId) VALUES (80, 2, 101, 0, 7, 5), (81, 2, 104, 0, 7, 6), (82, 2, 103, 1, 7, 5),"
                           " (83, 2, 100, 0, 7, 5), (84, 2, 102, 0, 8, 5), (85, 2, 103, 0, 7, 5)"),
              0);
    const struct {
        int jobId, appId;
        bool move;
        int days;
    } cases[] = {
        {80, 7, true, 4},  {84, 8, true, 4},   {85, 7, true, 4},
        {81, 7, true, 0},  // policy 6 defers nothing
        {82, 7, false, 0},  // withdrawn
        {83, 7, false, 0},  // materialized
        {84, 7, false, 0},  // another subclient's job
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a call that wrote nothing would fail.
        bool move = !c.move;
        int days = -1;
        // The job and the subclient must match together: job 84 moves for subclient 8 but not for
        // 7. A refused job returns 0 as well, with move false and no days.
        EXPECT_EQ(hx.willMoveSnapJobToMedia(c.jobId, c.appId, 13, 4, 5, 1, 2, move, days), 0) << c.jobId;
        EXPECT_EQ(move, c.move) << c.jobId;
        EXPECT_EQ(days, c.days) << c.jobId;
    }
}

// What the stand-in of the move-to-media procedure was called with.
std::vector<long long> moveInputs;
// Records the nine inputs for the test to compare, then answers with the first two columns of
// answerRows: the move code and the deferred days. A row must be set before the call, since at()
// throws on an empty list.
int moveBody(zk::db::ProcCall& call) {
    moveInputs.clear();
    for (size_t i = 0; i < 9; ++i) moveInputs.push_back(call.intInput(i));
    call.yield({snapmediatest::answerRows.at(0).at(0), snapmediatest::answerRows.at(0).at(1)});
    return 0;
}

TEST_F(MaterializationQueries, TheMoveToMediaCallTakesTodaysLocalMidnightAcrossDaylightSaving) {
    const char* before = std::getenv("TZ");
    // Copied at once, because the setenv below may change or free the text that getenv returned.
    // The pointer is later tested only for null.
    const std::string savedTz = before ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the changed TZ before any local time is worked out.
    tzset();
    const zk::db::ProcBody saved = zk::db::replaceProcedure("archWillMoveSnapJobToMedia", &moveBody);
    // On these days midnight has another UTC offset than now. In March, 14:00 is only 13 hours
    // after midnight (1774785600 - 1774738800 = 46800 seconds); in October, 13:00 is 14 hours
    // after it (50400 seconds). Taking the clock's hours off now would miss midnight by an hour.
    const struct {
        int64_t now;
        long long midnight;
        long long moveToMedia;
        bool expected;
    } cases[] = {
        {1774785600, 1774738800, 1, true},   // 2026-03-29 14:00 CEST: midnight was still CET
        {1792929600, 1792879200, 2, false},  // 2026-10-25 13:00 CET: midnight was still CEST
    };
    for (const auto& c : cases) {
        zk::seams::setWallClock([now = c.now] { return now; });
        // Of the procedure's codes, 1 means the job moves and 2 that it does not. The days, 3, are
        // passed on in both cases.
        snapmediatest::answerRows = {{c.moveToMedia, 3LL}};
        bool move = !c.expected;
        int days = 0;
        EXPECT_EQ(hx.willMoveSnapJobToMedia(40, 7, 13, 4, 0x100000005L, 1, 2, move, days), 0);
        EXPECT_EQ(move, c.expected);
        EXPECT_EQ(days, 3);
        // The start date 0x100000005 reaches the procedure as 5, its low 32 bits. The last input
        // is the local midnight as UTC seconds.
        EXPECT_EQ(moveInputs, std::vector<long long>({40, 7, 13, 4, 5, 1, 2, 0, c.midnight}));
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archWillMoveSnapJobToMedia");
    bool move = true;
    int days = 9;
    EXPECT_EQ(hx.willMoveSnapJobToMedia(40, 7, 13, 4, 5, 1, 2, move, days), 2);
    EXPECT_EQ(linesWith("Error in archWillMoveSnapJobToMedia for job [40] appId [7] appType [13] startDate [5]"), 1);
    // The call also depends on this second procedure, and its failure returns 2 as well.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "TM_GetNextScheduleRunTime");
    EXPECT_EQ(hx.willMoveSnapJobToMedia(40, 7, 13, 4, 5, 1, 2, move, days), 2);
    // Neither failure touched the outputs: move and days still hold what they were set to before
    // the first one.
    EXPECT_TRUE(move);
    EXPECT_EQ(days, 9);
    // The procedure, the clock and TZ are shared by the whole process, so they are put back for
    // the tests that follow. The checks above are EXPECT and not ASSERT, so a failed one still
    // reaches this point.
    zk::db::replaceProcedure("archWillMoveSnapJobToMedia", saved);
    zk::seams::resetAll();
    // A TZ that was not set must be removed and not set to an empty string, which the C library
    // does not treat as unset.
    if (before) setenv("TZ", savedTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
