// Choosing a policy's snapshot backups along its periods, and those of its
// foreign subclients, through the catalogue's own procedures.
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/retention/materialize/MaterializeTest.h"
#include "tests/support/ProcedureStandIn.h"

namespace materializetest {
namespace {

constexpr int kSubclient = 500;
constexpr int kSecondSubclient = 501;
constexpr int kForeignSubclient = 600;

zk::db::ProcBody realPick = nullptr;

// Picks as the catalogue does, but refuses job 3 with retVal 7 and job 23
// with retVal 8.
int pickRefusingJobs(zk::db::ProcCall& call) {
    for (const auto& [job, retVal] : {std::pair{"jobId=\"3\"", 7LL}, std::pair{"jobId=\"23\"", 8LL}}) {
        if (call.textInput(1).find(job) != std::string::npos) {
            call.yield({retVal});
            return 0;
        }
    }
    return realPick(call);
}

int failingStep(zk::db::ProcCall&) { return 2001; }

// A monthly property (day 1) on 5 February: the current period runs from
// 1 February to 1 March, the next one ends on 1 April.
class MaterializePicking : public MaterializeTest {
protected:
    void SetUp() override {
        setClock(localTime(2026, 2, 5, 10, 0));
        realPick = zk::db::findProcedure("archMaterializeSnapshotPickJobs");
        insertSubclient(kSubclient);
    }

    void insertMonthly(int flags) const {
        PropRow row;
        row.flags = flags;
        row.prevPeriodBegin = localTime(2026, 1, 1);
        row.currPeriodBegin = localTime(2026, 2, 1);
        row.currPeriodEnd = localTime(2026, 3, 1);
        row.nextPeriodEnd = localTime(2026, 4, 1);
        insertProp(row);
    }

    // The candidates of the monthly example: jobs 1 to 5.
    void insertExampleJobs(int firstStatus = 104) const {
        insertSnapJob(kSubclient, 1, localTime(2025, 12, 5), firstStatus);
        insertSnapJob(kSubclient, 2, localTime(2025, 12, 20));
        insertSnapJob(kSubclient, 3, localTime(2026, 1, 3));
        insertSnapJob(kSubclient, 4, localTime(2026, 1, 10));
        insertSnapJob(kSubclient, 5, localTime(2026, 2, 2));
    }

    // A foreign subclient that backs up into the policy, with jobs recorded
    // under policy 20; those of today (60 at midnight, 65) are not offered yet.
    void insertForeign() const {
        insertSubclient(kForeignSubclient);
        sql("INSERT INTO APP_SubclientProp (componentNameId, attrName, attrVal, modified) VALUES (600, "
            "'EDC Foreign Subclient', '1', 0)");
        insertSnapJob(kForeignSubclient, 60, localTime(2026, 2, 5), 104, 20);
        insertSnapJob(kForeignSubclient, 61, localTime(2025, 12, 10), 104, 20);
        insertSnapJob(kForeignSubclient, 62, localTime(2025, 12, 15), 104, 20);
        insertSnapJob(kForeignSubclient, 63, localTime(2026, 1, 7), 104, 20);
        insertSnapJob(kForeignSubclient, 64, localTime(2026, 2, 3), 104, 20);
        insertSnapJob(kForeignSubclient, 65, localTime(2026, 2, 5, 8, 0), 104, 20);
        // Jobs never offered, each ahead of December's first: one not waiting,
        // one withdrawn, one not a full, one of a subclient of another policy,
        // and a second record of job 61 in another deployment, later than
        // February's last.
        insertSnapJob(kForeignSubclient, 66, localTime(2025, 12, 1), 102, 20);
        insertSnapJob(700, 69, localTime(2025, 12, 4), 104, 30);
        insertSnapJob(kForeignSubclient, 67, localTime(2025, 12, 2), 104, 20);
        insertSnapJob(kForeignSubclient, 68, localTime(2025, 12, 3), 104, 20);
        sql("UPDATE JMJobSnapshotStats SET disabled = 1 WHERE jobId = 67;"
            "UPDATE JMBkpStats SET bkpLevel = 2 WHERE jobId = 68;"
            "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (61, 3, 600, 1, " +
            std::to_string(localTime(2026, 2, 4)) + ")");
    }

    // The foreign subclient's jobs picked for the policy.
    std::string foreignPicked() const {
        return catalog.text(
            "SELECT COALESCE(group_concat(jobId, ' '), '') FROM (SELECT jobId FROM JMJobSnapshotStats WHERE appId = "
            "600 AND materializationStatus = 101 AND archGrpId = 10 ORDER BY jobId)");
    }
};

// First full of each period from the oldest forward, or last full of each
// period from the newest back; the foreign subclient's jobs likewise, up to
// yesterday.
TEST_F(MaterializePicking, PicksTheFirstOrLastFullOfEachPeriod) {
    const struct Case {
        int flags, firstStatus;
        const char *picked, *foreign;
    } cases[] = {
        {0, 104, "12-05 01-03 02-02", "61 63 64"},
        {kLastFull, 104, "12-20 01-10 02-02", "62 63 64"},
        // The first job is picked already: its period is covered.
        {0, 101, "12-05 01-03 02-02", "61 63 64"},
    };
    for (const Case& c : cases) {
        const std::string what = "flags " + std::to_string(c.flags) + " first " + std::to_string(c.firstStatus);
        sql("DELETE FROM archMaterializeSnapshotProp; DELETE FROM JMJobSnapshotStats; DELETE FROM JMBkpStats;"
            "DELETE FROM APP_SubclientProp; DELETE FROM APP_Application WHERE id = 600");
        insertMonthly(c.flags);
        insertExampleJobs(c.firstStatus);
        insertForeign();
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        EXPECT_EQ(picker.pickJobsByPolicy(), 0) << what;
        EXPECT_EQ(pickedDates(), c.picked) << what;
        EXPECT_EQ(foreignPicked(), c.foreign) << what;
        EXPECT_EQ(stored("currPeriodBegin"), localTime(2026, 2, 1)) << what;
    }
    // A stored current period that begins before the foreign walk's newest
    // boundary is moved up to it.
    sql("UPDATE archMaterializeSnapshotProp SET currPeriodBegin = " + std::to_string(localTime(2026, 1, 1)) +
        "; UPDATE JMJobSnapshotStats SET materializationStatus = 104 WHERE appId = 600 AND jobId IN (61, 63, 64)");
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(stored("currPeriodBegin"), localTime(2026, 2, 1));
}

// What each own subclient's walk starts from, first full of each period:
// 510's newest chosen job (02 January, status 102; an older one at 100)
// covers January; 511's job chosen at 100 and 512's at 103 cover December;
// 513's withdrawn and incremental jobs, and its job in no waiting state, are
// no candidates; 514's incremental at 100 covers nothing. 515 (its foreign
// mark set to 0, the 1 a modified row) and 516 (another attribute set) are
// the policy's own subclients: their second December job is left, as a
// foreign subclient's walk would take it.
// 517's job started at the very minute of the pass is not offered yet; the
// record of 518's chosen job 5181 on deployment 3, started in January, does
// not make January covered. 519 is a foreign subclient of another policy.
// 520's December job 5201 has a record on deployment 3 started on 02 January,
// ahead of 5202: January's first is still 5202. 521's two jobs started at the
// same second: the lower id is the first.
TEST_F(MaterializePicking, EachSubclientsWalkStartsAfterItsNewestChosenFull) {
    insertMonthly(0);
    const struct {
        int appId, jobId;
        long long start;
        int status;
    } jobs[] = {
        {510, 5101, localTime(2025, 12, 5), 100}, {510, 5102, localTime(2026, 1, 2), 102},
        {510, 5103, localTime(2025, 12, 20), 104}, {510, 5104, localTime(2026, 1, 10), 104},
        {510, 5105, localTime(2026, 2, 2), 104},  {511, 5111, localTime(2025, 12, 5), 100},
        {511, 5112, localTime(2025, 12, 20), 104}, {511, 5113, localTime(2026, 1, 10), 104},
        {512, 5121, localTime(2025, 12, 5), 103}, {512, 5122, localTime(2025, 12, 20), 104},
        {512, 5123, localTime(2026, 1, 10), 104}, {513, 5131, localTime(2025, 12, 3), 104},
        {513, 5132, localTime(2025, 12, 4), 104}, {513, 5133, localTime(2025, 12, 6), 104},
        {513, 5134, localTime(2025, 12, 5), 0},
        {514, 5141, localTime(2025, 12, 5), 100}, {514, 5142, localTime(2025, 12, 20), 104},
        {515, 5151, localTime(2025, 12, 7), 104}, {515, 5152, localTime(2025, 12, 21), 104},
        {516, 5161, localTime(2025, 12, 9), 104}, {516, 5162, localTime(2025, 12, 22), 104},
        {517, 5171, localTime(2026, 2, 5, 10, 0), 104}, {518, 5181, localTime(2025, 12, 5), 100},
        {518, 5182, localTime(2026, 1, 10), 104}, {520, 5201, localTime(2025, 12, 10), 104},
        {520, 5202, localTime(2026, 1, 5), 104},  {521, 5212, localTime(2025, 12, 10), 104},
        {521, 5211, localTime(2025, 12, 10), 104},
    };
    for (int appId : {510, 511, 512, 513, 514, 515, 516, 517, 518, 520, 521}) insertSubclient(appId);
    for (const auto& j : jobs) insertSnapJob(j.appId, j.jobId, j.start, j.status);
    insertSubclient(519, 30);
    insertSnapJob(519, 5191, localTime(2025, 12, 11), 104, 30);
    sql("UPDATE JMJobSnapshotStats SET disabled = 1 WHERE jobId = 5131;"
        "UPDATE JMBkpStats SET bkpLevel = 2 WHERE jobId IN (5132, 5141);"
        "INSERT INTO APP_SubclientProp (componentNameId, attrName, attrVal, modified) VALUES"
        " (515, 'EDC Foreign Subclient', '0', 0), (515, 'EDC Foreign Subclient', '1', 1),"
        " (516, 'Other Attribute', '1', 0), (519, 'EDC Foreign Subclient', '1', 0);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (5181, 3, 518, 1, " +
        std::to_string(localTime(2026, 1, 5)) + "), (5201, 3, 520, 1, " + std::to_string(localTime(2026, 1, 2)) +
        ")");
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId, ' ') FROM (SELECT jobId FROM JMJobSnapshotStats"
                           " WHERE materializationStatus = 101 ORDER BY jobId)"),
              "5105 5113 5123 5133 5142 5151 5161 5182 5201 5202 5211");
}

// The same start, last full of each period: 510's newest chosen job (02
// January) leaves December's 5103 behind it; 511's waiting job started at the
// same second as its chosen one, and 512's at the very minute of the pass, are
// no candidates; the record of 513's December job 5131 on deployment 3,
// started after 5132, does not make 5131 January's last. 514's later January
// jobs, one in no waiting state, one withdrawn and one not a full, leave
// 5141 January's last.
TEST_F(MaterializePicking, EachSubclientsWalkFromTheNewestStartsAfterItsNewestChosenFull) {
    insertMonthly(kLastFull);
    const struct {
        int appId, jobId;
        long long start;
        int status;
    } jobs[] = {
        {510, 5102, localTime(2026, 1, 2), 102},  {510, 5103, localTime(2025, 12, 20), 104},
        {510, 5104, localTime(2026, 1, 10), 104}, {510, 5105, localTime(2026, 2, 2), 104},
        {511, 5111, localTime(2025, 12, 5), 100}, {511, 5112, localTime(2025, 12, 5), 104},
        {512, 5121, localTime(2026, 2, 5, 10, 0), 104}, {513, 5131, localTime(2025, 12, 10), 104},
        {513, 5132, localTime(2026, 1, 5), 104},  {514, 5141, localTime(2026, 1, 10), 104},
        {514, 5142, localTime(2026, 1, 20), 0},     {514, 5143, localTime(2026, 1, 21), 104},
        {514, 5144, localTime(2026, 1, 22), 104},
    };
    for (int appId = 510; appId <= 514; ++appId) insertSubclient(appId);
    for (const auto& j : jobs) insertSnapJob(j.appId, j.jobId, j.start, j.status);
    sql("UPDATE JMJobSnapshotStats SET disabled = 1 WHERE jobId = 5143;"
        "UPDATE JMBkpStats SET bkpLevel = 2 WHERE jobId = 5144");
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (5131, 3, 513, 1, " +
        std::to_string(localTime(2026, 1, 12)) + ")");
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId, ' ') FROM (SELECT jobId FROM JMJobSnapshotStats"
                           " WHERE materializationStatus = 101 ORDER BY jobId)"),
              "5104 5105 5131 5132 5141");
}

// A subclient's walk starts from the oldest boundary built so far, so the
// second subclient's older jobs are reached although the first one's picked
// job moved the oldest period in use.
TEST_F(MaterializePicking, EachSubclientWalksFromTheOldestBoundary) {
    insertMonthly(0);
    insertExampleJobs(101);
    insertSubclient(kSecondSubclient);
    insertSnapJob(kSecondSubclient, 21, localTime(2025, 12, 8));
    insertSnapJob(kSecondSubclient, 22, localTime(2025, 12, 9));
    insertSnapJob(kSecondSubclient, 23, localTime(2026, 2, 3));
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(pickedDates(), "12-05 12-08 01-03 02-02 02-03");
}

// A refused pick is logged and the walk goes on; the code of the first one,
// of the lowest subclient, is the result and the foreign subclients wait for
// the next pass.
TEST_F(MaterializePicking, AFailedPickDoesNotStopTheWalk) {
    insertMonthly(0);
    insertExampleJobs();
    insertForeign();
    insertSubclient(kSecondSubclient);
    insertSnapJob(kSecondSubclient, 23, localTime(2026, 2, 3));
    zk::test::ProcedureStandIn refusing("archMaterializeSnapshotPickJobs", &pickRefusingJobs);
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByPolicy(), 7);
    EXPECT_TRUE(capture.contains("ArchMaterializeSnapshotPickJobs returned error code - [8]"));
    EXPECT_EQ(pickedDates(), "12-05 02-02");
    EXPECT_TRUE(
        capture.contains("ArchMaterializeSnapshotPickJobs returned error code - [7] for archGroupId [10] "
                         "jobList [<r><h jobId=\"3\" quadrelId=\"2\" /></r>]"));
    EXPECT_EQ(foreignPicked(), "");
}

// Periods that cannot be stepped back end the walk with nothing picked; a
// policy without a property picks nothing; a policy without candidates still
// visits its foreign subclients.
TEST_F(MaterializePicking, WalksThatCannotOrNeedNotPick) {
    insertExampleJobs();
    insertForeign();
    {
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        EXPECT_EQ(picker.pickJobsByPolicy(), 0);
        EXPECT_EQ(pickedDates(), "");
    }
    insertMonthly(0);
    {
        zk::test::ProcedureStandIn stuck("ArchDecrementPeriod", &failingStep);
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        EXPECT_EQ(picker.pickJobsByPolicy(), -1);
        EXPECT_EQ(pickedDates(), "");
    }
    sql("DELETE FROM JMJobSnapshotStats WHERE appId = 500");
    AMMaterializeSnapshotProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByPolicy(), 0);
    EXPECT_EQ(foreignPicked(), "61 63 64");
}

// The hourly pass picks for the properties that ask for the last full of each
// period, once per clock hour.
TEST_F(MaterializePicking, TheHourlyPassRunsOncePerClockHour) {
    sql("INSERT INTO archGroup (id, defaultSnapCopy) VALUES (10, 0)");
    insertMonthly(kLastFull);
    insertExampleJobs();
    AMMaterializeSnapshotProp picker(nullptr);
    EXPECT_EQ(picker.pickLastFullOfPeriod(localTime(2026, 2, 5, 10, 0)), 0);
    EXPECT_EQ(pickedDates(), "12-20 01-10 02-02");
    sql("UPDATE JMJobSnapshotStats SET materializationStatus = 104");
    EXPECT_EQ(picker.pickLastFullOfPeriod(localTime(2026, 2, 5, 10, 0)), 0);
    EXPECT_EQ(pickedDates(), "");
    setClock(localTime(2026, 2, 5, 11, 0));
    EXPECT_EQ(picker.pickLastFullOfPeriod(localTime(2026, 2, 5, 11, 0)), 0);
    EXPECT_EQ(pickedDates(), "12-20 01-10 02-02");
}

// The hourly pass takes the enabled, started properties of an hourly, daily,
// weekly or monthly type that pick the last full of each period or copy from
// a source other than the policy's default snap copy. Each policy (default
// snap copy 70) has one subclient with one job; policy 99, without property,
// has default snap copy 71.
TEST_F(MaterializePicking, TheHourlyPassTakesTheLastFullOrForeignSourceProperties) {
    const long long now = localTime(2026, 2, 5, 10, 0);
    const struct Case {
        const char* what;
        int flags, sourceCopyId, enabled;
        long long startTime;
        const char* picked;
        int type = kMonthly;
    } cases[] = {
        {"last full", kLastFull, 0, 1, 0, "01-10"},
        {"another source copy", 0, 77, 1, 0, "01-10"},
        {"the default snap copy as source", 0, 70, 1, 0, ""},
        {"the first full from the default source", 0, 0, 1, 0, ""},
        {"disabled", kLastFull, 77, 0, 0, ""},
        {"started this moment", kLastFull, 0, 1, now, "01-10"},
        {"not started yet", kLastFull, 77, 1, now + 1, ""},
        {"hourly", kLastFull, 0, 1, 0, "01-10", kHourly},
        {"daily", kLastFull, 0, 1, 0, "01-10", kDaily},
        {"weekly", 0, 77, 1, 0, "01-10", kWeekly},
        {"nth weekday", kLastFull, 77, 1, 0, "", kNthWeekday},
    };
    sql("INSERT INTO archGroup (id, defaultSnapCopy) VALUES (99, 71)");
    int policy = 10;
    for (const Case& c : cases) {
        const int appId = policy == kPolicy ? kSubclient : kSubclient + policy;
        if (appId != kSubclient) insertSubclient(appId, policy);
        sql("INSERT INTO archGroup (id, defaultSnapCopy) VALUES (" + std::to_string(policy) + ", 70)");
        PropRow row;
        row.archGroupId = policy;
        row.flags = c.flags;
        row.enabled = c.enabled;
        row.type = c.type;
        row.startTime = c.startTime;
        row.prevPeriodBegin = localTime(2026, 1, 1);
        row.currPeriodBegin = localTime(2026, 2, 1);
        row.currPeriodEnd = localTime(2026, 3, 1);
        row.nextPeriodEnd = localTime(2026, 4, 1);
        insertProp(row);
        sql("UPDATE archMaterializeSnapshotProp SET sourceCopyId = " + std::to_string(c.sourceCopyId) +
            " WHERE archGroupId = " + std::to_string(policy));
        insertSnapJob(appId, policy, localTime(2026, 1, 10), 104, policy);
        ++policy;
    }
    AMMaterializeSnapshotProp picker(nullptr);
    EXPECT_EQ(picker.pickLastFullOfPeriod(now), 0);
    policy = 10;
    for (const Case& c : cases) EXPECT_EQ(pickedDates(policy++), c.picked) << c.what;
}

// A policy without candidates of its own: a failed read of its foreign
// subclients fails the pass; a failed property read for a foreign subclient
// picks nothing of it. The faults fall on the walk's nth read.
TEST_F(MaterializePicking, FailedReadsOfTheForeignWalk) {
    insertMonthly(0);
    insertForeign();
    const struct Case {
        const char* what;
        int reads;
        int result;
    } cases[] = {
        {"the policy's candidates", 2, -1},
        {"the foreign subclients", 3, -1},
        {"the foreign subclient's second job", 5, 0},
        {"the property for the foreign subclient", 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, c.reads, 2011);
        AMMaterializeSnapshotProp picker(kPolicy, nullptr);
        EXPECT_EQ(picker.pickJobsByPolicy(), c.result);
        EXPECT_TRUE(capture.contains("injected fault at fetch"));
        EXPECT_EQ(foreignPicked(), "");
        zk::db::faults::clearAll();
    }
}

// The hourly pass fails when its properties cannot be read.
TEST_F(MaterializePicking, TheHourlyPassFailsWhenItsPropertiesCannotBeRead) {
    insertMonthly(kLastFull);
    insertExampleJobs();
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2011);
    AMMaterializeSnapshotProp picker(nullptr);
    EXPECT_EQ(picker.pickLastFullOfPeriod(localTime(2026, 2, 5, 10, 0)), -1);
    EXPECT_TRUE(capture.contains("pickLastFullOfPeriod failed. injected fault at fetch"));
    EXPECT_EQ(pickedDates(), "");
}

}  // namespace
}  // namespace materializetest
