// Which destination copies the selection sends to the catalogue, and with
// which inputs: the new-data filter, end dates from the copy's deferral and
// from queued conflicting jobs, and the deployment order of batches.
#include "catalog/access/GlobalParam.h"
#include "tests/chunkhandlers/selection/SelectionKit.h"

namespace selectiontest {
namespace {

using zk::db::asInt64;

constexpr int kCopyA = 20, kCopyB = 30;

class SelectionInputs : public SelectionTest {
protected:
    // The inputs of every procedure run, as numbers.
    std::vector<std::vector<long long>> inputs() const {
        std::vector<std::vector<long long>> runs;
        for (const auto& run : g_inputs) {
            runs.emplace_back();
            for (const auto& value : run) runs.back().push_back(asInt64(value));
        }
        return runs;
    }
};

// Each form runs under the handler's query time-out, here the stored one.
TEST_F(SelectionInputs, EachFormSendsItsInputs) {
    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_QUERY_TIMEOUT_FOR_PROCS_SEC', 17)");
    handler = std::make_unique<SelectionHandler>();
    handler->destCopy(kCopyA, 15);
    handler->setQuadrelDataOrder(3);
    for (const char* procedure : {kAtOnce, kInBatches}) {
        zk::test::ProcedureStandIn standIn(procedure, &scriptedSelection);
        g_inputs.clear();
        EXPECT_TRUE(select(procedure, {kCopyA}, false, true));
    }
    // The second flag passes the new-data filter: the setting picks new data.
    EXPECT_TRUE(g_inputs.empty());
    handler->setPickNewBackupData(true);
    std::vector<std::vector<long long>> sent;
    for (const char* procedure : {kAtOnce, kInBatches}) {
        zk::test::ProcedureStandIn standIn(procedure, &scriptedSelection);
        g_inputs.clear();
        EXPECT_TRUE(select(procedure, {kCopyA}, false, true));
        sent.push_back(inputs().at(0));
    }
    EXPECT_EQ(sent[0], (std::vector<long long>{kAuxCopyJob, kCopyA, 15, 0, 1}));
    EXPECT_EQ(sent[1], (std::vector<long long>{kAuxCopyJob, kCopyA, 15, 0, 1, 3}));
    EXPECT_EQ(g_timeouts, (std::vector<int>{17, 17}));
}

// With newBackupJobsOnly a copy is sent only when new data is picked for it;
// the batched form does not look at the repopulation flag of the job's copies.
TEST_F(SelectionInputs, NewDataFilter) {
    struct Case {
        const char* name;
        bool pickNewBackupData;
        bool copyNeedsRepopulate;
        int64_t copyFlagsExt;
        bool sentAtOnce;
        bool sentInBatches;
    };
    const Case cases[] = {
        {"nothing picks new data", false, false, 0x20000, false, false},
        {"the setting", true, false, 0, true, true},
        {"the copy's flag", false, false, 0x8000, true, true},
        {"a copy of the job needs repopulation", false, true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler->setPickNewBackupData(c.pickNewBackupData);
        handler->setCopyNeedsRepopulate(c.copyNeedsRepopulate);
        handler->destCopy(kCopyA).copyFlagsExt = c.copyFlagsExt;
        const std::pair<const char*, bool> forms[] = {{kAtOnce, c.sentAtOnce}, {kInBatches, c.sentInBatches}};
        for (const auto& [procedure, sent] : forms) {
            zk::test::ProcedureStandIn standIn(procedure, &scriptedSelection);
            g_inputs.clear();
            capture.clear();
            EXPECT_TRUE(select(procedure, {kCopyA}, false, true));
            EXPECT_EQ(g_inputs.size(), sent ? 1u : 0u) << procedure;
            // The copy is selected whatever filters when the flag is off.
            EXPECT_TRUE(select(procedure, {kCopyA}));
            EXPECT_EQ(g_inputs.size(), sent ? 2u : 1u) << procedure;
        }
    }
}

TEST_F(SelectionInputs, EndDates) {
    const long long start = localTime(2026, 3, 15, 10, 17) + 42;  // a deferral's midnight drops minutes and seconds
    const long long jobStart = localTime(2026, 3, 15, 8);
    struct Case {
        const char* name;
        int deferredDays;
        bool snapCopy;
        const char* snapDeferMinutes;  // null: missing
        const char* queueConflicting;  // null: no such parameter
        bool repopulate;
        long long endDate;
        const char* line;
    };
    const Case cases[] = {
        {"no deferral", 0, false, nullptr, nullptr, false, 0, nullptr},
        {"two days deferred: midnight at the end of the day before yesterday", 2, false, nullptr, nullptr, false,
         localTime(2026, 3, 14), nullptr},
        {"one day deferred: today's midnight", 1, false, nullptr, nullptr, false, localTime(2026, 3, 15), nullptr},
        {"days deferred win over the snap deferral", 2, true, "30", "1", true, localTime(2026, 3, 14), nullptr},
        {"a snap copy", 0, true, "30", nullptr, false, start - 30 * 60, nullptr},
        {"a snap copy without a snap deferral ends now", 0, true, nullptr, nullptr, false, start, nullptr},
        {"queued conflicting jobs on repopulation: the job's start", 0, false, nullptr, "1", true, jobStart,
         "Skip re-initialization because this is not an upgraded server."},
        {"the snap deferral wins over the job's start", 0, true, "30", "1", true, start - 30 * 60, nullptr},
        {"conflicting jobs not queued", 0, false, nullptr, "0", true, 0, nullptr},
        {"queued conflicting jobs on a new attempt", 0, false, nullptr, "1", false, 0, nullptr},
    };
    time.setNow(start);
    // Another job of the local deployment and this job's row of deployment 1
    // come ahead of the job's own row and started at other times.
    exec("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, servStart) VALUES (" +
         std::to_string(kAuxCopyJob - 1) + ", 2, 37, " + std::to_string(jobStart - 3600) + "), (" +
         std::to_string(kAuxCopyJob) + ", 1, 37, " + std::to_string(jobStart - 7200) + ")");
    auxCopyJob();
    exec("UPDATE JMAdminJobInfoTable SET servStart = " + std::to_string(jobStart) + " WHERE jobId = " +
         std::to_string(kAuxCopyJob) + " AND quadrelId = 2");
    zk::test::ProcedureStandIn standIn(kAtOnce, &scriptedSelection);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AMChunkReplicateHandler::CopyInfo& copy = handler->destCopy(kCopyA);
        copy.deferredDays = c.deferredDays;
        copy.isSnapCopy = c.snapCopy;
        if (c.snapDeferMinutes) zk::settings::set("Hubrix", "AUXCOPY_DEFER_SNAP_COPY_MINUTES", c.snapDeferMinutes);
        else zk::settings::erase("Hubrix", "AUXCOPY_DEFER_SNAP_COPY_MINUTES");
        exec("DELETE FROM NBGlobalParam");
        if (c.queueConflicting) {
            ASSERT_EQ(writeGlobalParam("QueueConflictingAuxCopyJobs", c.queueConflicting), 0);
        }
        g_inputs.clear();
        capture.clear();
        EXPECT_TRUE(select(kAtOnce, {kCopyA}, c.repopulate));
        EXPECT_EQ(inputs().at(0).at(3), c.endDate);
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
    }
}

// Each copy measures from the call's start; a job without its row selects
// without an end date.
TEST_F(SelectionInputs, EndDatesOfSeveralCopies) {
    const long long start = localTime(2026, 3, 15, 10);
    zk::settings::set("Hubrix", "AUXCOPY_DEFER_SNAP_COPY_MINUTES", "30");
    ASSERT_EQ(writeGlobalParam("QueueConflictingAuxCopyJobs", "1"), 0);
    handler->destCopy(kCopyA).isSnapCopy = true;
    handler->destCopy(kCopyB).isSnapCopy = true;
    handler->destCopy(40);
    zk::test::ProcedureStandIn standIn(kAtOnce, &scriptedSelection);
    // The clock moves on by ten minutes at every read.
    int reads = 0;
    zk::seams::setWallClock([&] { return static_cast<int64_t>(start + 600 * reads++); });
    EXPECT_TRUE(select(kAtOnce, {kCopyA, kCopyB, 40}, true));
    const auto sent = inputs();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0][3], start - 1800);
    EXPECT_EQ(sent[1][3], start - 1800);
    EXPECT_EQ(sent[2][3], 0);
    EXPECT_TRUE(capture.contains("Failed to get job start time of this auxiliary job."));
}

}  // namespace
}  // namespace selectiontest
