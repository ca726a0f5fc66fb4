// The to-be-copied marking of one copy: the picks per period of a first-full,
// last-full and last-full-no-wait copy from the rows the catalogue answers,
// the skipped and failing additions, the calendar failures, the copies
// marked after a copy that took its jobs itself, and the marks the catalogue
// bodies leave.
#include "Db/Proc/SelectLinkedJobsForAuxCopy.h"
#include "Db/Proc/UpdateToBeCopiedJobs.h"
#include "Db/Proc/addJobDataStatsForAuxCopy.h"
#include "tests/retention/selection/SelectionFixture.h"

namespace selectiontest {
namespace {

Script candidates, adds, linked;
int candidatesStandIn(zk::db::ProcCall& call) { return Script::record(candidates, call); }
int addsStandIn(zk::db::ProcCall& call) { return Script::record(adds, call); }
int linkedStandIn(zk::db::ProcCall& call) { return Script::record(linked, call); }
// Copy 12 reports that it took its jobs itself; its dependents have nothing.
int insertedByCopy12(zk::db::ProcCall& call) {
    Script::record(candidates, call);
    if (call.intInput(1) == 12) call.yield({0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 4LL});
    return candidates.failOnCall == static_cast<int>(candidates.calls.size()) ? candidates.failCode : 0;
}
int failingStep(zk::db::ProcCall&) { return 2001; }
int stuckStep(zk::db::ProcCall& call) {
    call.yield({call.input(0)});
    return 0;
}

// b0 ends the next period, b1 ends and b2 starts the current one, b3 starts the previous one.
const long long b[4] = {localTime(2026, 3, 4), localTime(2026, 3, 3), localTime(2026, 3, 2), localTime(2026, 3, 1)};

// A calendar that reaches back to b1 only: a row older than that cannot be placed.
int stepToB1Only(zk::db::ProcCall& call) {
    if (call.intInput(0) <= b[1]) return 2001;
    call.yield({b[1]});
    return 0;
}
const long long x = localTime(2026, 3, 1, 6), y = localTime(2026, 3, 1, 18), z = localTime(2026, 3, 2, 6);

DBRowValues candidate(int jobId, int appId, long long start, int selected = 0) {
    return {10LL, static_cast<long long>(appId), static_cast<long long>(jobId), 2LL, start,
            static_cast<long long>(selected), 0LL};
}

struct Pick {
    long long jobId, periodStart, periodEnd;
    bool operator==(const Pick&) const = default;
};

class ToBeCopied : public SelectionTest {
protected:
    ToBeCopied() {
        resetScripts();
        copy(12, kSelective);
        dailyCalendar(12, b);
    }

    // The additions and the linked selection answer their one row (retVal 0).
    static void resetScripts() {
        candidates = adds = linked = Script();
        adds.rows = linked.rows = {{0LL}};
    }

    std::vector<Pick> picks() const {
        std::vector<Pick> seen;
        for (size_t i = 0; i < adds.calls.size(); ++i) {
            EXPECT_EQ(adds.input(i, 2), 12);
            EXPECT_EQ(adds.input(i, 3), kPrimary);
            seen.push_back({adds.input(i, 0), adds.input(i, 5), adds.input(i, 6)});
        }
        return seen;
    }

    zk::test::ProcedureStandIn candidatesIn{"UpdateToBeCopiedJobs", &candidatesStandIn};
    zk::test::ProcedureStandIn addsIn{"addJobDataStatsForAuxCopy", &addsStandIn};
    zk::test::ProcedureStandIn linkedIn{"SelectLinkedJobsForAuxCopy", &linkedStandIn};
};

std::string at(long long t) { return std::to_string(t); }

TEST_F(ToBeCopied, PicksTheFirstOrLastFullOfEachPeriod) {
    const long long afterB1 = localTime(2026, 3, 3, 6);
    struct Case {
        const char* name;
        int flags;
        std::vector<DBRowValues> rows;
        std::vector<Pick> picks;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"first full, two subclients", 0,
         {candidate(1, 7, x), candidate(2, 7, y), candidate(3, 7, z), candidate(4, 8, y)},
         {{1, b[3], b[2]}, {3, b[2], b[1]}, {4, b[3], b[2]}},
         {"Selected job [1] quadrelId [2] for copy [12] appId [7] periodEnd [" + at(b[2]) + "]: First Full",
          "Selected job [3] quadrelId [2] for copy [12] appId [7] periodEnd [" + at(b[1]) + "]: First Full",
          "Selected job [4] quadrelId [2] for copy [12] appId [8] periodEnd [" + at(b[2]) + "]: First Full"}},
        {"last full", kLastFull | kWaitForPeriodEnd,
         {candidate(3, 7, z), candidate(2, 7, y), candidate(1, 7, x)},
         {{3, b[2], b[1]}, {2, b[3], b[2]}},
         {"Selected job [3] quadrelId [2] for copy [12] appId [7] periodBegin [" + at(b[2]) + "]: Last Full",
          "Selected job [2] quadrelId [2] for copy [12] appId [7] periodBegin [" + at(b[3]) + "]: Last Full"}},
        {"already picked in the previous period", 0,
         {candidate(1, 7, x, 1), candidate(2, 7, y), candidate(3, 7, z)},
         {{3, b[2], b[1]}},
         {"Selected job [3] quadrelId [2] for copy [12] appId [7] periodEnd [" + at(b[1]) + "]: First Full"}},
        {"deconfigured subclient before any group", 0,
         {candidate(9, 8, y, 2), candidate(1, 7, x)},
         {{9, 0, 0}, {1, b[3], b[2]}},
         {"Selected job [9] quadrelId [2] for copy [12] appId [0]: Last Full of deconfigured subclient"}},
        {"last full without waiting", kLastFull,
         {candidate(5, 7, afterB1)},
         {{5, b[1], b[1]}},
         {"Selected job [5] quadrelId [2] for copy [12] appId [7] periodEnd [" + at(b[1]) + "]: Last Full No Wait"}},
        {"no rows", 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        resetScripts();
        candidates.rows = c.rows;
        capture.clear();
        EXPECT_EQ(mark(12, c.flags), 0) << c.name;
        ASSERT_EQ(candidates.calls.size(), 1u) << c.name;
        EXPECT_EQ(candidates.input(0, 3), (c.flags & kLastFull) ? 1 : 0) << c.name;
        EXPECT_EQ(picks(), c.picks) << c.name;
        for (const std::string& line : c.lines) EXPECT_TRUE(capture.contains(line)) << c.name << ": " << line;
        EXPECT_EQ(linked.calls.size(), c.picks.empty() ? 0u : 1u) << c.name;
    }
}

TEST_F(ToBeCopied, SkippedPicksDoNotCountAndAFailingPickStopsTheAdditions) {
    candidates.rows = {candidate(1, 7, x), candidate(3, 7, z), candidate(4, 8, y)};
    adds.rows = {{1LL}};
    EXPECT_EQ(mark(12, 0), 0);
    EXPECT_EQ(adds.calls.size(), 3u);
    EXPECT_TRUE(linked.calls.empty()) << "nothing was added";
    EXPECT_TRUE(capture.contains("Storage policy property set to avoid duplicate jobs across selective copies. "
                                 "Skipping job[4] quadrelId[2] copyId[12] appId[8] periodStart[" + at(b[3]) +
                                 "] periodEnd[" + at(b[2]) + "]"));

    resetScripts();
    candidates.rows = {candidate(1, 7, x), candidate(3, 7, z), candidate(4, 8, y)};
    adds.failOnCall = 2;
    adds.failCode = 2001;
    EXPECT_EQ(mark(12, 0), 2001);
    EXPECT_EQ(adds.calls.size(), 2u) << "the third pick is not tried";
    EXPECT_TRUE(
        capture.contains("Failed to create job [3] quadrelId [2] copy [12] with error [2001]: stand-in failure"));

    adds.calls.clear();
    adds.failOnCall = 0;
    linked.failOnCall = 1;
    linked.failCode = 2001;
    EXPECT_EQ(mark(12, 0), -1) << "the linked jobs cannot be selected";
}

TEST_F(ToBeCopied, CalendarAndCandidateFailures) {
    candidates.rows = {candidate(1, 7, x)};
    for (zk::db::ProcBody step : {&failingStep, &stuckStep, &stepToB1Only}) {
        zk::test::ProcedureStandIn stepIn("ArchDecrementPeriod", step);
        EXPECT_EQ(mark(12, 0), -1) << "a boundary that cannot be stepped back ends the marking";
        EXPECT_TRUE(adds.calls.empty());
    }
    candidates = Script();
    candidates.failOnCall = 1;
    candidates.failCode = 2001;
    EXPECT_EQ(mark(12, 0), 2001);
    EXPECT_TRUE(capture.contains("stand-in failure"));

    time.setNow(localTime(2026, 5, 1, 3));  // a new hour: the calendar refresh runs
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 2);
    EXPECT_EQ(mark(12, 0), 2);
    EXPECT_TRUE(capture.contains("AMSelectiveCopy::updateAllPeriod returns failure, retCode[2]"));
}

TEST_F(ToBeCopied, ACopyThatTookItsJobsMarksTheCopiesThatCopyFromIt) {
    zk::test::ProcedureStandIn inserted("UpdateToBeCopiedJobs", &insertedByCopy12);
    zk::test::ProcedureStandIn noStep("ArchDecrementPeriod", &failingStep);  // no calendar is laid out
    copy(20, kSync, 0, 12);
    copy(21, kSync, 0, 12);
    copy(22, 5, 0, 12);
    copy(23, kSync, 0, 20);
    EXPECT_EQ(mark(12, 0), 0);
    std::vector<long long> marked;
    for (size_t i = 0; i < candidates.calls.size(); ++i) marked.push_back(candidates.input(i, 1));
    EXPECT_EQ(marked, (std::vector<long long>{12, 20, 21}));
    EXPECT_TRUE(adds.calls.empty());

    candidates = Script();
    candidates.failOnCall = 2;
    candidates.failCode = 2001;
    EXPECT_EQ(mark(12, 0), -1) << "a dependent copy failed";
    EXPECT_EQ(candidates.calls.size(), 2u) << "the next dependent is not marked";

    candidates = Script();
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2001);  // the copies that copy from copy 12
    EXPECT_EQ(mark(12, 0), -1);
    EXPECT_TRUE(capture.contains("updateAuxCopyPrune failed. injected fault at fetch"));
    EXPECT_EQ(candidates.calls.size(), 1u) << "no dependent is marked";
}

// The catalogue's bodies: the candidates of a first-full and a last-full
// daily copy, a deconfigured subclient's last full, and a copy that takes
// every job with the copies that copy from it.
class ToBeCopiedCatalogue : public SelectionTest {};

TEST_F(ToBeCopiedCatalogue, MarksThePicksOfEachCopy) {
    copy(12, kSelective, 0, 0, localTime(2026, 3, 1, 7));  // starts after job 1, with job 13
    dailyCalendar(12, b);
    copy(13, kSelective, kLastFull | kWaitForPeriodEnd);
    dailyCalendar(13, b);
    copy(14, kSync, 0, 0, localTime(2026, 3, 1, 8));  // starts with job 4
    copy(15, kSync, 0, 14);
    copy(16, 5, 0, 14);
    subclient(7);
    backup(1, 7, x);
    backup(2, 7, y);
    backup(3, 7, z);
    backup(4, 7, localTime(2026, 3, 1, 8), 2);       // an incremental
    backup(5, 8, localTime(2026, 3, 1, 5));           // subclient 8 backs up to another policy now
    exec("INSERT INTO APP_Application (id, dataArchGrpID) VALUES (8, 2)");
    backup(6, 8, localTime(2026, 3, 1, 20));
    backup(7, 7, localTime(2026, 3, 2, 13));          // starts after now
    backup(9, 7, localTime(2026, 3, 1, 19));          // disabled on the primary copy
    exec("UPDATE JMJobDataStats SET disabled = 1 WHERE jobId = 9");
    backup(10, 7, localTime(2026, 3, 2, 12));         // starts at now
    backup(11, 8, localTime(2026, 3, 1, 3));          // subclient 8's oldest full
    backup(13, 7, localTime(2026, 3, 1, 7));
    backup(14, 7, localTime(2026, 3, 2, 1), 2);       // an incremental before job 3
    backup(15, 7, localTime(2026, 3, 1, 21), 1, 99);  // a later full on another copy only
    backup(16, 7, localTime(2026, 3, 1, 20), 2);      // an incremental, whose namesake of deployment 3 is a full
    exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate, dataArchGrpId) VALUES"
         " (16, 3, 7, 1, " + std::to_string(localTime(2026, 3, 1, 20)) + ", 1), (3, 3, 7, 1, " +
         std::to_string(localTime(2026, 2, 27)) + ", 1)");
    // Deployment 3's job 3, an older full, is on copy 12 already. Copy 14 holds
    // job 5, job 2's second data type and deployment 3's job 3.
    exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, quadrelId) VALUES"
         " (3, 1, 12, 1, 100, 7, 3), (5, 1, 14, 1, 100, 8, 2), (2, 1, 14, 2, 100, 7, 2), (3, 1, 14, 1, 100, 7, 3)");
    DBtran tran;  // the storage-policy creation path marks in its own transaction
    ASSERT_EQ(tran.startTran(), 0);
    for (int copyId : {12, 13, 14}) {
        const int flags = copyId == 13 ? kLastFull | kWaitForPeriodEnd : 0;
        EXPECT_EQ(mark(copyId, flags, &tran), 0) << copyId;
        EXPECT_EQ(mark(copyId, flags, &tran), 0) << copyId << " again";
    }
    EXPECT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(toBeCopied(12), "3,6,13");
    EXPECT_EQ(toBeCopied(13), "2,3,6");
    EXPECT_EQ(toBeCopied(14), "2,3,4,6,7,10,14,16");
    EXPECT_EQ(toBeCopied(15), "2,3,4,5,6,7,10,14,16") << "what copy 14 has";
    EXPECT_EQ(toBeCopied(16), "");
    EXPECT_TRUE(capture.contains("Selected job [6] quadrelId [2] for copy [12] appId [7]: Last Full of deconfigured subclient"));

    // Job 40, an older full the copy already holds, has a higher id than job 3,
    // the copy's newest.
    backup(8, 7, localTime(2026, 3, 2, 9));
    backup(40, 7, localTime(2026, 2, 27), 1, 12);
    EXPECT_EQ(mark(12, 0), 0);
    EXPECT_EQ(toBeCopied(12), "3,6,13") << "its period has its first full";

    // Copy 17 copies from copy 1, a secondary copy that holds job 2 alone.
    copy(1, kSync);
    copy(17, kSync, 0, 1);
    onCopy(2, 7, 1);
    EXPECT_EQ(mark(17, 0), 0);
    EXPECT_EQ(toBeCopied(17), "2");
}

// The candidates of a last-full copy, as the marking walks them: each
// subclient's newest job on the copy first, then the fulls that started after
// it, newest first and by job id within one start time. Job 23 started with
// job 3, the copy's newest, so it is no candidate. Subclient 8 no longer backs
// up to the policy and its last full, job 31, is on the copy already: it
// offers nothing. Subclient 9 has no job on the copy: its full is a candidate.
TEST_F(ToBeCopiedCatalogue, CandidatesOfALastFullCopyComeNewestFirstAfterThePick) {
    copy(13, kSelective, kLastFull | kWaitForPeriodEnd);
    dailyCalendar(13, b);
    subclient(7);
    backup(3, 7, x);
    onCopy(3, 7, 13);
    for (int job : {22, 21}) backup(job, 7, y);
    backup(23, 7, x);
    backup(24, 7, z);
    exec("INSERT INTO APP_Application (id, dataArchGrpID) VALUES (8, 2)");
    backup(30, 8, x);
    backup(31, 8, y);
    onCopy(31, 8, 13);
    subclient(9);
    backup(25, 9, x);
    UpdateToBeCopiedJobs candidates(nullptr);
    candidates.setValues(kPolicy, 13, static_cast<int>(localTime(2026, 3, 2, 12)), 1, 0);
    std::string rows;
    int state = 0;
    while (getNextRow(&candidates, &state, -1, 0) == 0) {
        const auto* row = candidates.getDataPtr();
        rows += std::to_string(row->r_appId) + ":" + std::to_string(row->r_jobId) + ":" +
                std::to_string(row->r_selected) + " ";
    }
    EXPECT_EQ(rows, "7:3:1 7:24:0 7:21:0 7:22:0 9:25:0 ");
}

// Only a selective copy on a calendar of periods gets candidates; one that
// takes a full every so many cycles (type 1) has no periods to pick in, and
// its marking succeeds with nothing to add.
TEST_F(ToBeCopiedCatalogue, CalendarTypesOfPeriodsGetCandidates) {
    const struct {
        int selectionType;
        const char* jobs;
    } types[] = {{2, "1"}, {3, "1"}, {4, "1"}, {6, "1"}, {10, "1"}, {1, ""}, {5, ""}, {0, ""}};
    EXPECT_EQ(mark(4, 0), 0);  // this hour's calendar refresh runs before the copies exist
    subclient(7);
    backup(1, 7, x);
    int copyId = 20;
    for (const auto& t : types) {
        copy(copyId, kSelective);
        dailyCalendar(copyId, b, t.selectionType);
        EXPECT_EQ(mark(copyId, 0), 0) << "selection type " << t.selectionType;
        EXPECT_EQ(toBeCopied(copyId++), t.jobs) << "selection type " << t.selectionType;
    }
}

// A pick takes each of the job's data types on the source copy that the copy
// lacks in the job's own deployment. Job 50 has data types 1 and 2 on the
// primary and type 1 on copy 12 already; deployment 3's job 50 has type 1 on
// the primary and type 2 on copy 12.
TEST_F(ToBeCopiedCatalogue, APickAddsOnlyTheDataTypesTheCopyLacks) {
    copy(12, kSelective);
    onCopy(50, 7, kPrimary, 1);
    onCopy(50, 7, kPrimary, 2);
    onCopy(50, 7, 12, 1);
    exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, quadrelId) "
         "VALUES (50, 1, 10, 1, 100, 7, 3), (50, 1, 12, 2, 100, 7, 3)");
    AddJobDataStatsForAuxCopy add(nullptr);
    add.setValues(50, 2, 12, kPrimary, 5000, 0, 0);
    int state = 0;
    ASSERT_EQ(getNextRow(&add, &state, -1, 0), 0) << add.getErrorStr(0);
    EXPECT_EQ(add.getDataPtr()->retVal, 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(r, ' ') FROM (SELECT quadrelId || ':' || dataType || ':' || status"
                           " || ':' || IFNULL(modifiedTime, 0) AS r FROM JMJobDataStats WHERE archGrpCopyId = 12"
                           " ORDER BY quadrelId, dataType)"),
              "2:1:100:0 2:2:101:5000 3:2:100:0");
}

TEST_F(ToBeCopiedCatalogue, LinkedJobsGoWithTheirPicks) {
    copy(12, kSelective);
    dailyCalendar(12, b);
    subclient(7);
    backup(1, 7, x);
    backup(20, 7, localTime(2026, 3, 1, 8), 2);  // linked to job 1, with two data types on the primary
    onCopy(20, 7, kPrimary, 2);
    backup(21, 7, localTime(2026, 3, 1, 9), 2);  // linked to a job the copy does not take
    exec("INSERT INTO JMJobDataLink (quadrelId, parentJobId, childJobId) VALUES (2, 1, 20), (2, 1, 0), (2, 4, 21)");
    // Job 30 is being copied to the copy (102), job 32 was copied (100); their
    // children 31 and 33 are on the primary. Job 34 is linked to job 1 of
    // another deployment. Job 36 of job 1 has its first data type on the copy.
    onCopy(30, 9, 12, 1, 102);
    onCopy(32, 9, 12, 1, 100);
    for (int child : {31, 33}) onCopy(child, 9, kPrimary);
    exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, quadrelId) "
         "VALUES (34, 1, 10, 1, 100, 9, 3)");
    backup(36, 11, localTime(2026, 3, 1, 9, 30), 2, kPrimary, 2);
    onCopy(36, 11, 12, 1);
    exec("INSERT INTO JMJobDataLink (quadrelId, parentJobId, childJobId) VALUES (2, 30, 31), (2, 32, 33), (3, 1, 34),"
         " (2, 1, 36)");
    // Job 37 is in state 103 on the copy, with child 38 on the primary (its
    // second data type, and its namesake of deployment 3, on the copy already). Job 4,
    // the parent of 21, waits for copy 14 only. Child 31 has a row in
    // deployment 3 on the primary and one of data type 2 on copy 14.
    onCopy(37, 9, 12, 1, 103);
    onCopy(38, 9, kPrimary);
    onCopy(38, 9, kPrimary, 2);
    onCopy(38, 9, 12, 2);
    copy(14, kSync);
    onCopy(4, 7, 14, 1, 101);
    exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, quadrelId) "
         "VALUES (31, 1, 10, 1, 100, 9, 3), (31, 1, 14, 2, 100, 9, 2), (38, 1, 12, 1, 100, 9, 3)");
    exec("INSERT INTO JMJobDataLink (quadrelId, parentJobId, childJobId) VALUES (2, 37, 38)");
    EXPECT_EQ(mark(12, 0), 0);
    EXPECT_EQ(toBeCopied(12), "1,20,31,36,38");
    EXPECT_EQ(toBeCopied(14), "4") << "copy 14 is not marked";
    EXPECT_EQ(catalog.text("SELECT group_concat(quadrelId || ':' || dataType) FROM JMJobDataStats"
                           " WHERE jobId = 31 AND archGrpCopyId = 12"),
              "2:1")
        << "the child's own deployment and data types on the source copy";
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE jobId = 20 AND archGrpCopyId = 12"), 2);
    EXPECT_EQ(catalog.text("SELECT group_concat(dataType) FROM JMJobDataStats WHERE jobId = 36 AND status = 101"), "2");
    EXPECT_EQ(mark(12, 0), 0) << "rows the copy has are kept";
    EXPECT_EQ(toBeCopied(12), "1,20,31,36,38");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archGrpCopyId = 12"), 12) << "and not added again";
}

// Children come from the copy's own source copy, here copy 1, and only when
// the copy is asked for under its own policy. A link without a child (0) adds
// nothing, even beside a stray row of job 0.
TEST_F(ToBeCopiedCatalogue, LinkedJobsComeFromTheSourceCopyOfTheCopysOwnPolicy) {
    copy(1, kSync);
    copy(12, kSelective, 0, 1);
    onCopy(5, 7, 12, 1, 101);
    onCopy(1, 7, 1);
    onCopy(2, 7, kPrimary);
    onCopy(0, 7, 1);
    exec("INSERT INTO JMJobDataLink (quadrelId, parentJobId, childJobId) VALUES (2, 5, 1), (2, 5, 2), (2, 5, 0)");
    for (const int policy : {2, kPolicy}) {
        SelectLinkedJobsForAuxCopy linkedJobs(nullptr);
        linkedJobs.setValues(policy, 12, 5000);
        int state = 0;
        ASSERT_EQ(getNextRow(&linkedJobs, &state, -1, 0), 0) << linkedJobs.getErrorStr(0);
        EXPECT_EQ(toBeCopied(12), policy == kPolicy ? "1,5" : "5") << "policy " << policy;
    }
}

}  // namespace
}  // namespace selectiontest
