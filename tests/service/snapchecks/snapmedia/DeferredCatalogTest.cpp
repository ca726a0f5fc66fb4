// Deferred catalog: a job's validity and the events that name why not, the
// jobs and child jobs due, and the policy's catalog source copy.
#include <gtest/gtest.h>

#include "service/snapchecks/SnapJobRecords.h"
#include "tests/service/snapchecks/snapmedia/SnapMediaTestKit.h"

namespace {

using snapmediatest::argsText;
using snapmediatest::StandIn;

// Tests that hold a StandIn feed hx chosen rows from a replaced procedure, so they pin how a row
// becomes a return code, an event or a log line. The others fill the catalog tables and pin which
// rows the procedures choose.
class DeferredCatalog : public snapmediatest::SnapMediaTest {};

// The return code does not simply mirror validity: the refusals 2 to 7, 9 and 14 return 0 like the
// valid status 1, so a caller must look at validStatus. Status 0 and the unknown ones return 2 and
// share event 0x50000088.
TEST_F(DeferredCatalog, EachStatusGivesItsLineEventAndReturn) {
    StandIn standIn("archDeferredCatalogCheckJobValidity");
    const struct {
        int status;
        const char* line;  // null: no line
        int eventId;       // 0: no event
        int rc;
    } cases[] = {
        {0, "DB Error", 0x50000088, 2},
        {1, nullptr, 0, 0},
        {2, "JobId = [42] QuadrelId = [2] is unpicked", 0x50000082, 0},
        {3, "JobId = [42] QuadrelId = [2] has no valid data in snap source copy", 0x50000083, 0},
        {4, "does not have valid catalog in the catalog source copy. Hence marked disabled", 0x50000084, 0},
        {5, "ZKA_ARCHMATERIALIZE_DELAYED_CATALOG_ENABLED [2] flag set", 0x50000085, 0},
        {6, "JobId = [42] QuadrelId = [2] is non-full and previous jobs", 0x50000086, 0},
        {7, "A job later than JobId = [42] QuadrelId = [2] is aleady cataloged. Hence marked disabled", 0x50000087, 0},
        {8, "Unknown ValidStatus [8]", 0x50000088, 2},
        {9, "Snap Job [42], QuadrelId [2] is skipped for deferred catalog as the subclient is deconfigured.",
         0x500000A2, 0},
        {10, "Unknown ValidStatus [10]", 0x50000088, 2},
        {13, "Unknown ValidStatus [13]", 0x50000088, 2},
        {14, "Snap Job [42], QuadrelId [2] is skipped for deferred catalog as there are older job(s) pending",
         0x500000FC, 0},
        {15, "Unknown ValidStatus [15]", 0x50000088, 2},
        {-1, "Unknown ValidStatus [-1]", 0x50000088, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        StandIn::answer(0, c.status);
        // Emptied for each status, since the event count and the line count below must cover this
        // one call.
        capture.clear();
        // -7 is no status of the table, so a call that left the output unwritten would fail the
        // comparison, even in the -1 case.
        int validStatus = -7;
        EXPECT_EQ(hx.checkJobIsValidForDeferredCatalog(42, 2, 5, validStatus), c.rc);
        EXPECT_EQ(validStatus, c.status);
        const auto events = capture.events();
        // Only status 1 comes here. Its line is null, so the loop must go on before linesWith is
        // given that pointer.
        if (c.eventId == 0) {
            EXPECT_TRUE(events.empty());
            EXPECT_FALSE(capture.contains("ArMgrHX::checkJobIsValidForDeferredCatalog"));
            continue;
        }
        // A fatal check, because events[0] is read next.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].severity, "Major");
        EXPECT_EQ(events[0].messageId, c.eventId);
        EXPECT_EQ(events[0].jobId, 0);
        EXPECT_EQ(events[0].flags, 0);
        // The arguments are the job id and then the policy's name, looked up from the id: policy 5
        // gives gold.
        EXPECT_EQ(argsText(events[0].args), "42 gold");
        EXPECT_EQ(linesWith(c.line), 1);
    }
}

// Three ways to get no usable answer: no row (100), a row whose own code is 5, and a failed call
// (2011). The second still returns 0, because the database call itself succeeded; only validStatus
// 0 and the log line tell it from a good check.
TEST_F(DeferredCatalog, AFailedOrEmptyCheckRaisesNothingAndAMissingNameIsEmpty) {
    StandIn standIn("archDeferredCatalogCheckJobValidity");
    const struct {
        long long retCode;
        bool row;
        int fault;  // the call's injected failure; 0 none
        int rc;
    } cases[] = {{0, false, 0, 100}, {5, true, 0, 0}, {0, true, 2011, 2011}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rc);
        StandIn::answer(c.retCode, 2, c.row);
        if (c.fault) failCall("archDeferredCatalogCheckJobValidity", c.fault);
        capture.clear();
        // Starts at 9 to show that a failed check resets the status to 0 and does not leave the
        // caller's old value.
        int validStatus = 9;
        EXPECT_EQ(hx.checkJobIsValidForDeferredCatalog(42, 2, 5, validStatus), c.rc);
        EXPECT_EQ(validStatus, 0);
        EXPECT_TRUE(capture.events().empty());
        // The number before the slash is the returned code, so the row that carries code 5 is
        // logged as Error [0/.
        EXPECT_EQ(linesWith("ArchDeferredCatalogCheckJobValidity failed or returned no row. Error [" +
                            std::to_string(c.rc) + "/"),
                  1);
    }
    // A good row again, but for policy 6, which this test gives no name. The event is still
    // raised, with the job id, the separating blank and an empty name.
    StandIn::answer(0, 2);
    capture.clear();
    int validStatus = 0;
    EXPECT_EQ(hx.checkJobIsValidForDeferredCatalog(42, 2, 6, validStatus), 0);
    ASSERT_EQ(capture.events().size(), 1u);
    EXPECT_EQ(argsText(capture.events()[0].args), "42 ");
}

TEST_F(DeferredCatalog, TheCatalogueDecidesValidityAndListsDueJobs) {
    // Policy 5 has both a property row with enabled 2 and a deferred catalog row. Policy 6 has
    // only a property row with enabled 1, and policy 7 has neither. The jobs are written out of
    // order, 41 before 40, so that the list below shows its own sorting.
    ASSERT_EQ(catalog.exec("INSERT INTO archMaterializeSnapshotProp (archGroupId, enabled) VALUES (5, 2), (6, 1);"
                           "INSERT INTO ArchDeferredCatalogProp (archGroupId, enabled, sourceCopyId) VALUES (4, 1, 41),"
                           " (5, 1, 51);"
                           "INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId, catalogStatus, disabled,"
                           " catalogJobId, appId, archGrpId) VALUES (41, 2, 102, 0, 0, 7, 5), (40, 2, 101, 0, 900, 7, 5),"
                           " (42, 2, 102, 1, 0, 7, 5), (43, 2, 100, 0, 0, 7, 5), (44, 2, 103, 0, 0, 8, 6)"),
              0);
    // Job 40 waits with status 101 and is valid for policy 5. Job 42 is disabled and job 43 has
    // status 100, so both get 2. The same job 40 asked for policy 6 or 7 gets 5, because the
    // policy's properties do not allow it.
    const struct {
        int jobId, policy, status;
    } cases[] = {{40, 5, 1}, {42, 5, 2}, {43, 5, 2}, {40, 6, 5}, {40, 7, 5}};
    for (const auto& c : cases) {
        int validStatus = 0;
        EXPECT_EQ(hx.checkJobIsValidForDeferredCatalog(c.jobId, 2, c.policy, validStatus), 0);
        EXPECT_EQ(validStatus, c.status) << c.jobId << " on " << c.policy;
    }

    GetJobsToDeferredCatalogRet_t ret;
    // The three arguments are the policy, the most jobs to list and the catalogue job to keep; 0
    // in the last two sets no limit and no filter. Jobs 40 and 41 remain: 42 is disabled, 43 has
    // status 100 and 44 belongs to policy 6.
    EXPECT_EQ(hx.getJobsToDeferredCatalog(GetJobsToDeferredCatalogArgs_t{5, 0, 0}, ret), 0);
    ASSERT_EQ(ret.jobs.size(), 2u);
    // This reference points into ret.jobs and must not be used after the clear() below.
    const ArchGetJobsToDeferredCatalog_t& first = ret.jobs[0];
    // Copy 51 is not in the job's row; it comes from policy 5's sourceCopyId. Catalogue job 900
    // does not keep job 40 out of an unfiltered list.
    EXPECT_EQ(std::vector<int>({first.errorCode, first.quadrelId, first.jobId, first.archgroupId, first.copyId,
                                first.appId, first.catalogStatus, first.catalogJobId}),
              std::vector<int>({0, 2, 40, 5, 51, 7, 101, 900}));
    EXPECT_EQ(ret.jobs[1].jobId, 41);
    ret.jobs.clear();
    EXPECT_EQ(hx.getJobsToDeferredCatalog(GetJobsToDeferredCatalogArgs_t{5, 1, 0}, ret), 0);
    EXPECT_EQ(ret.jobs.size(), 1u);  // at most one job
    ret.jobs.clear();
    // An empty list is reported as 220 and not as success.
    EXPECT_EQ(hx.getJobsToDeferredCatalog(GetJobsToDeferredCatalogArgs_t{9, 14, 0}, ret), 220);
    EXPECT_EQ(GetJobsToDeferredCatalogArgs_t{}.maxJobs, 14);

    // Every waiting status is valid: 102 (job 41) and 103 (job 45); job 46 is
    // of deployment 3 only.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId, catalogStatus, disabled,"
                           " catalogJobId, appId, archGrpId) VALUES (45, 2, 103, 0, 0, 7, 5), (46, 3, 101, 0, 0, 7, 5),"
                           " (41, 3, 101, 0, 0, 7, 5)"),
              0);
    // The check is made for one deployment: job 46 waits, but only in deployment 3, so asking for
    // deployment 2 gives 2. Job 41 now has rows in both and stays valid.
    for (const auto& [jobId, status] : {std::pair{41, 1}, {45, 1}, {46, 2}}) {
        int validStatus = 0;
        EXPECT_EQ(hx.checkJobIsValidForDeferredCatalog(jobId, 2, 5, validStatus), 0);
        EXPECT_EQ(validStatus, status) << jobId;
    }
    // The list holds them too, by job and deployment; a catalogue job given
    // keeps its own jobs only.
    const struct {
        int catalogJobId;
        const char* jobs;
    } lists[] = {{0, "40/2 41/2 41/3 45/2 46/3"}, {900, "40/2"}};
    // Unlike the check, the list spans deployments, so job 41 appears twice, as 41/2 and 41/3.
    // With catalogue job 900 only job 40 is left, the one row that carries it.
    for (const auto& l : lists) {
        ret.jobs.clear();
        EXPECT_EQ(hx.getJobsToDeferredCatalog(GetJobsToDeferredCatalogArgs_t{5, 0, l.catalogJobId}, ret), 0);
        std::string text;
        for (const ArchGetJobsToDeferredCatalog_t& job : ret.jobs)
            text += (text.empty() ? "" : " ") + std::to_string(job.jobId) + "/" + std::to_string(job.quadrelId);
        EXPECT_EQ(text, l.jobs) << l.catalogJobId;
    }
}

TEST_F(DeferredCatalog, TheJobListReadsALoneRowsErrorAndReportsDatabaseErrors) {
    StandIn standIn("archGetJobsToDeferredCatalog");
    using Row = zk::db::DBRowValues;
    // The columns follow the order of the fields compared in the previous test, with the error
    // code first: failing carries 5 and other carries 7.
    const Row failing{5LL, 2LL, 40LL, 5LL, 51LL, 7LL, 101LL, 0LL}, other{7LL, 2LL, 41LL, 5LL, 51LL, 7LL, 102LL, 0LL};
    const struct {
        std::vector<Row> rows;
        int rc;
        // A lone row with an error is returned as the call's code yet still listed. With two rows
        // the call returns 0 although both carry codes, so the row code counts only when the row
        // is alone.
        size_t listed;
    } cases[] = {{{}, 220, 0}, {{failing}, 5, 1}, {{failing, other}, 0, 2}};
    for (const auto& c : cases) {
        snapmediatest::answerRows = c.rows;
        GetJobsToDeferredCatalogRet_t ret;
        EXPECT_EQ(hx.getJobsToDeferredCatalog({}, ret), c.rc);
        EXPECT_EQ(ret.jobs.size(), c.listed);
    }
    // A failed call gives 222, which keeps it apart from the 220 of an empty result.
    failCall("archGetJobsToDeferredCatalog");
    GetJobsToDeferredCatalogRet_t ret;
    EXPECT_EQ(hx.getJobsToDeferredCatalog({}, ret), 222);
    EXPECT_EQ(linesWith("Problem while executing ArchGetJobsToDeferredCatalog ["), 1);
}

TEST_F(DeferredCatalog, TheSourceCopyFollowsThePropertiesAndTheRetention) {
    // A source copy of 0 means the policy's default snapshot copy is used: policy 6 gets 61 that
    // way. Retention counts as zero only when days and cycles are both 0, so copy 51 qualifies,
    // while 61 with one cycle and 52 with three days do not.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name, defaultSnapCopy) VALUES (6, 'silver', 61), (7, 'bronze', 0),"
                           " (8, 'iron', 0);"
                           "INSERT INTO ArchDeferredCatalogProp (archGroupId, enabled, sourceCopyId) VALUES"
                           " (5, 1, 51), (6, 1, 0), (7, 1, 0), (8, 0, 81), (9, 1, 91), (10, 1, 52);"
                           "INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (51, 0, 0), (61, 0, 1),"
                           " (52, 3, 0)"),
              0);
    // Policy 9 fails only at its last step, the retention rule, so enabled and copy 91 are already
    // set when 100 is returned. Policy 7 fails earlier, at the default copy, and reports itself as
    // not enabled with copy 0.
    const struct {
        int policy, rc;
        bool enabled;
        int copyId;
        bool zeroRetention;
    } cases[] = {
        {5, 0, true, 51, true},    {6, 0, true, 61, false},     {10, 0, true, 52, false},
        {7, 80, false, 0, false},  // no default snapshot copy
        {8, 0, false, 0, false},   // turned off
        {11, 0, false, 0, false},  // no properties
        {9, 100, true, 91, false},  // no retention rule for the source copy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        // True, true and -1 are the opposite of a disabled answer, so the cases that expect false
        // and 0 prove that the outputs are written.
        bool enabled = true, zeroRetention = true;
        int copyId = -1;
        EXPECT_EQ(hx.getDeferredCatalogSourceCopy(c.policy, enabled, copyId, zeroRetention), c.rc);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(copyId, c.copyId);
        EXPECT_EQ(zeroRetention, c.zeroRetention);
    }
    // Counted over the whole table: only policy 9 lacks a rule and only policy 7 lacks a default
    // copy. Policies 8 and 11 are turned off or unset and log neither line.
    EXPECT_EQ(linesWith("Failed to query ArchAgingRule: [100/"), 1);
    EXPECT_EQ(linesWith("getDefaultSnapCopy failed: RetCode [80]"), 1);
    // The next fetch is the one that reads the policy's properties, so the error is returned from
    // there, before any copy is looked up.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    bool enabled = false, zeroRetention = false;
    int copyId = 0;
    EXPECT_EQ(hx.getDeferredCatalogSourceCopy(5, enabled, copyId, zeroRetention), 2011);
    EXPECT_EQ(linesWith("Failed to query ArchDeferredCatalogProp : [2011/"), 1);
}

// Job 30 of deployment 3 has a waiting child 34 of its own; child 37 of job
// 30 waits to be materialized but is disabled.
TEST_F(DeferredCatalog, ChildJobsComeFromTheWorkflowOfTheOperationType) {
    // Children 38 to 40 of job 30 are waiting in both workflows: 38 in
    // deployment 3 only, 39 and 40 in each further waiting status.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobDataLink (quadrelId, parentJobId, childJobId) VALUES (2, 30, 31), (2, 30, 32),"
                           " (2, 30, 33), (2, 35, 36), (3, 30, 34), (2, 30, 37), (2, 30, 38), (2, 30, 39), (2, 30, 40);"
                           "INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId, catalogStatus, disabled)"
                           " VALUES (31, 2, 101, 0), (32, 2, 100, 0), (33, 2, 103, 1), (36, 2, 101, 0),"
                           " (34, 3, 101, 0), (38, 3, 101, 0), (39, 2, 102, 0), (40, 2, 103, 0);"
                           "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled)"
                           " VALUES (31, 2, 100, 0), (32, 2, 104, 0), (33, 2, 102, 0), (34, 3, 101, 0),"
                           " (37, 2, 101, 1), (36, 2, 101, 0), (38, 3, 104, 0), (39, 2, 101, 0), (40, 2, 103, 0)"),
              0);
    // Type 96 reads the catalogue statuses: 32 is at 100, 33 is disabled and 37 has no row. Types
    // 95 and 0 read the materialization statuses: 31 is at 100 and 37 is disabled, while 33
    // returns because it is disabled in the other table only. Job 36 has another parent, and 34
    // and 38 wait in deployment 3.
    const struct {
        int opType;
        const char* children;
    } cases[] = {{96, "31/2 39/2 40/2"}, {95, "32/2 33/2 39/2 40/2"}, {0, "32/2 33/2 39/2 40/2"}};
    for (const auto& c : cases) {
        // An entry is put in first to show that the call appends to the caller's vector and does
        // not clear it.
        std::vector<JobId> jobs{{1, 9}};
        EXPECT_EQ(hx.getVSAChildJobsToProcess(30, 2, static_cast<ZKOpType>(c.opType), jobs), 0);
        std::string text;
        // Starts at 1 to pass over the entry put in above.
        for (size_t i = 1; i < jobs.size(); ++i)
            text += (text.empty() ? "" : " ") + std::to_string(jobs[i].jobId) + "/" + std::to_string(jobs[i].quadrelId);
        EXPECT_EQ(jobs[0].jobId, 1);  // kept
        EXPECT_EQ(text, c.children) << c.opType;
    }
    const struct {
        int opType;
        const char* object;
        const char* line;
    } faults[] = {{96, "archGetVSAChildJobsToCatalog", "Problem while executing ArchGetVSAChildJobsToCatalog ["},
                  {95, "archGetVSAChildJobsToMaterialize", "Problem while executing ArchGetVSAChildJobsToMaterialize ["}};
    for (const auto& f : faults) {
        failCall(f.object);
        std::vector<JobId> jobs;
        // Both workflows report a database failure as 2, not as the 222 of the job list.
        EXPECT_EQ(hx.getVSAChildJobsToProcess(30, 2, static_cast<ZKOpType>(f.opType), jobs), 2);
        EXPECT_EQ(linesWith(f.line), 1);
    }
}

}  // namespace
