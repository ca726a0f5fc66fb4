// What the selection makes of the procedure's answers, in either form: the row
// statuses, fetch errors and their retries, and the populator arguments of
// copies with batches left.
#include "tests/chunkhandlers/selection/SelectionKit.h"

namespace selectiontest {
namespace {

constexpr int kCopyA = 20, kCopyB = 30, kCopyC = 40;
constexpr int kFailedCode = 0x10000002;

class SelectionRows : public SelectionTest {
protected:
    SelectionRows() {
        for (int copyId : {kCopyA, kCopyB, kCopyC}) handler->destCopy(copyId);
    }
};

TEST_F(SelectionRows, RowStatusesOfEitherForm) {
    struct Case {
        const char* name;
        const char* procedure;
        std::vector<ScriptedRow> rows;
        bool selected;
        std::vector<std::string> lines;  // fragments of lines written
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"done, with the deployment picked", kAtOnce, {{0, 0, "", 3}}, true,
         {"Succeeded for dest copy [20] src copy [10] end date [0]",
          "Picked QuadrelId for dest copy [20] src copy [10] is [3]"}, {}},
        {"the most jobs processed", kAtOnce, {{204}}, true,
         {"Succeeded for dest copy [20] src copy [10] end date [0], Maximum number of jobs has been already processed "},
         {}},
        {"no deployment picked", kAtOnce, {{130}}, false,
         {"QuadrelID is not picked for dest copy [20] src copy [10] end date [0]. This should not happen."}, {}},
        {"a global dedup policy of several deployments", kInBatches, {{131, 0, "SP1", 0}}, false,
         {"QuadrelID is not picked for dest copy [20] src copy [10] end date [0].",
          "Global deduped policy [SP1] has  jobs from multiple quadrels. This should not happen."}, {}},
        {"203 is a skip row when selecting at once", kAtOnce, {{203, 2, "7", 2}}, true,
         {"Encountered error [2] [7] in SP AddToBeCopiedAfilesByCopy"}, {"Minor 0xD000086 7|SP1|copy20"}},
        {"204 is a skip row in batches", kInBatches, {{204, 2, "7", 2}}, true,
         {"Encountered error [2] [7] in SP AddToBeCopiedAfilesByCopy"}, {"Minor 0xD000086 7|SP1|copy20"}},
        {"done in batches", kInBatches, {{0, 0, "", 3}}, true,
         {"Picked QuadrelId for dest copy [20] src copy [10] is [3]"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zk::test::ProcedureStandIn standIn(c.procedure, &scriptedSelection);
        handler = std::make_unique<SelectionHandler>();
        handler->destCopy(kCopyA);
        capture.clear();
        g_runs = {{c.rows}};
        EXPECT_EQ(select(c.procedure, {kCopyA}), c.selected);
        for (const std::string& line : c.lines) EXPECT_TRUE(capture.contains(line)) << line;
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(handler->getErrorCode(), c.selected ? 0 : kFailedCode);
        if (!c.selected) {
            EXPECT_EQ(pendingReason(), "0xD00003F ");
        }
    }
}

// A failing row stops the call: later copies are not sent, and what earlier
// copies skipped is not reported.
TEST_F(SelectionRows, FailingRowEndsTheCallWithoutReports) {
    for (const char* procedure : {kAtOnce, kInBatches}) {
        SCOPED_TRACE(procedure);
        zk::test::ProcedureStandIn standIn(procedure, &scriptedSelection);
        g_inputs.clear();
        capture.clear();
        g_runs = {{{{2, 2, "7", 2}}}, {{{131, 0, "SP1", 0}}}};
        EXPECT_FALSE(select(procedure, {kCopyA, kCopyB, kCopyC}));
        EXPECT_EQ(g_inputs.size(), 2u);
        EXPECT_TRUE(events().empty());
        EXPECT_EQ(pendingReason(), "0xD00003F ");
    }
}

TEST_F(SelectionRows, EmptyCopyListSelectsNothing) {
    for (const char* procedure : {kAtOnce, kInBatches}) {
        zk::test::ProcedureStandIn standIn(procedure, &scriptedSelection);
        EXPECT_TRUE(select(procedure, {}));
    }
    EXPECT_TRUE(g_inputs.empty());
    EXPECT_EQ(handler->pendingReason(), 0);
}

// Retryable errors are counted over every copy of a call, with a pause of 10
// to 15 s before each count; the batched form fails at once.
TEST_F(SelectionRows, RetriesAreSharedByTheCopiesOfACall) {
    struct Case {
        const char* name;
        const char* procedure;
        const char* bound;  // "Hubrix"/"ARCHIVE_DB_MAX_RETRY_TIMES"; null: missing (3)
        std::deque<ScriptedRun> runs;
        bool selected;
        size_t procedureRuns;
        size_t sleepCount;
    };
    const Case cases[] = {
        {"one retry, then done", kAtOnce, nullptr, {{{}, 1025}}, true, 3, 1},
        {"one error on a copy and two on a later one", kAtOnce, nullptr,
         {{{}, 1000}, {}, {{}, 1011}, {{}, 1012}}, false, 4, 3},
        {"bound 1: a pause and no retry", kAtOnce, "1", {{{}, 1025}}, false, 1, 1},
        {"bound 0: a pause and no retry", kAtOnce, "0", {{{}, 1025}}, false, 1, 1},
        {"an error that is not retried", kAtOnce, nullptr, {{{}, 2019}}, false, 1, 0},
        {"batches are not retried", kInBatches, nullptr, {{{}, 1000}}, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zk::test::ProcedureStandIn standIn(c.procedure, &scriptedSelection);
        if (c.bound) zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", c.bound);
        else zk::settings::erase("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES");
        g_inputs.clear();
        sleeps.clear();
        capture.clear();
        g_runs = c.runs;
        EXPECT_EQ(select(c.procedure, {kCopyA, kCopyB}), c.selected);
        EXPECT_EQ(g_inputs.size(), c.procedureRuns);
        EXPECT_EQ(sleeps, std::vector<uint64_t>(c.sleepCount, 12'000));
        EXPECT_TRUE(capture.contains("Error in stored procedure AddToBeCopiedAfilesByCopy: "));
        zk::db::faults::clearAll();
    }
}

// Skip rows of a run that failed stay recorded when the copy is run again.
TEST_F(SelectionRows, SkipRowsOfAFailedRunStay) {
    zk::test::ProcedureStandIn standIn(kAtOnce, &scriptedSelection);
    g_runs = {{{{2, 2, "7", 2}}, 1025}, {{{2, 2, "8", 2}}}};
    EXPECT_TRUE(select(kAtOnce, {kCopyA}));
    EXPECT_EQ(events(), std::vector<std::string>{"Minor 0xD000086 7,8|SP1|copy20"});
    EXPECT_EQ(g_inputs[0], g_inputs[1]);
}

// A copy listed twice (the populator's list names a copy once per batch left)
// reports the skip rows of its last run only.
TEST_F(SelectionRows, ACopyRunAgainReportsItsLastRunsSkipRows) {
    zk::test::ProcedureStandIn standIn(kAtOnce, &scriptedSelection);
    g_runs = {{{{2, 2, "7", 2}}}, {{{2, 2, "8", 2}}}};
    EXPECT_TRUE(select(kAtOnce, {kCopyA, kCopyA}));
    EXPECT_EQ(events(), std::vector<std::string>{"Minor 0xD000086 8|SP1|copy20"});
}

// Every status 203 appends its copy to field 2 of the populator arguments;
// the flag and the list are never cleared.
TEST_F(SelectionRows, CopiesWithBatchesLeftGoToThePopulatorArguments) {
    using Args = RuderAdurare::SprellCopyPopulatorArgs;
    zk::test::ProcedureStandIn standIn(kInBatches, &scriptedSelection);
    g_runs = {{{{203}, {203}}}, {{{0}}}, {{{203}}}};
    EXPECT_TRUE(select(kInBatches, {kCopyA, kCopyB, kCopyC}));
    EXPECT_TRUE(capture.contains("There are more batches to run for dest copy [20] src copy [10] end date [0]."));
    EXPECT_TRUE(handler->getMoreBatchesToPopulate());
    const Args args = handler->getDestCopiesToBatchFurther();
    EXPECT_EQ(args.get(Args::kJobId), kAuxCopyJob);
    EXPECT_EQ(*args.destCopies(), (Args::IntList{kCopyA, kCopyA, kCopyC}));

    g_runs = {{{{0}}}};
    EXPECT_TRUE(select(kInBatches, {kCopyB}));
    EXPECT_TRUE(handler->getMoreBatchesToPopulate());
    EXPECT_EQ(handler->getDestCopiesToBatchFurther().destCopies()->size(), 3u);
    handler = std::make_unique<SelectionHandler>();
    handler->destCopy(kCopyB);
    g_runs = {{{{0}}}};
    EXPECT_TRUE(select(kInBatches, {kCopyB}));
    EXPECT_FALSE(handler->getMoreBatchesToPopulate());
}

}  // namespace
}  // namespace selectiontest
