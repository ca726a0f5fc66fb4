// Picking full backups for mining along the policy's periods: per mining
// subclient in the three modes, per policy, and the hourly pass, through the
// catalogue's own procedures.
#include <optional>
#include <string>
#include <vector>

#include "Db/Proc/archMiningPickJobsByMiningAppId.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/retention/mining/MiningTest.h"
#include "tests/support/ProcedureStandIn.h"

namespace miningtest {
namespace {

zk::db::ProcBody realPick = nullptr;
std::vector<std::string> pickDocuments;

// Picks as the catalogue does, recording each document; mining subclient 901
// is refused with retVal 7.
int recordingPick(zk::db::ProcCall& call) {
    pickDocuments.push_back(call.textInput(1));
    if (call.intInput(0) == 901) {
        call.yield({7LL});
        return 0;
    }
    return realPick(call);
}

// On 5 February 2026 a monthly property (day 1) has its current period from
// 1 February to 1 March; subclient 500's full backups are the example's.
class MiningPicking : public MiningTest {
protected:
    void SetUp() override {
        setClock(localTime(2026, 2, 5, 10, 0));
        realPick = zk::db::findProcedure("archMiningPickJobs");
        recording.emplace("archMiningPickJobs", &recordingPick);
        pickDocuments.clear();
        insertSubclient(kMiningApp, kPolicy, kMiningStatus);
        insertSubclient(kSubclient);
        insertFull(kSubclient, 1, localTime(2025, 12, 5));
        insertFull(kSubclient, 2, localTime(2025, 12, 20));
        insertFull(kSubclient, 3, localTime(2026, 1, 3));
        insertFull(kSubclient, 4, localTime(2026, 1, 10));
        insertFull(kSubclient, 5, localTime(2026, 2, 2));
    }

    std::optional<zk::test::ProcedureStandIn> recording;
};

// First full of every period from the oldest, the current one included; last
// full of every period from the newest, from the period before the current
// one when the period must be over; each pick a one-job document.
TEST_F(MiningPicking, MonthlyExampleInEachMode) {
    const struct Case {
        const char* mode;
        int flags;
        const char* picked;
        std::vector<std::string> documents;
    } cases[] = {
        {"first full", 0, "12-05 01-03 02-02",
         {"<r><h jobId=\"1\" quadrelId=\"2\" /></r>", "<r><h jobId=\"3\" quadrelId=\"2\" /></r>",
          "<r><h jobId=\"5\" quadrelId=\"2\" /></r>"}},
        {"last full", kLastFull, "12-20 01-10 02-02",
         {"<r><h jobId=\"5\" quadrelId=\"2\" /></r>", "<r><h jobId=\"4\" quadrelId=\"2\" /></r>",
          "<r><h jobId=\"2\" quadrelId=\"2\" /></r>"}},
        {"last full after the period", kLastFull | kWaitForPeriodEnd, "12-20 01-10",
         {"<r><h jobId=\"4\" quadrelId=\"2\" /></r>", "<r><h jobId=\"2\" quadrelId=\"2\" /></r>"}},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM archGroupMiningProp");
        sql("DELETE FROM archMiningPickedJobs");
        pickDocuments.clear();
        insertProp(february(c.flags));
        AMMiningProp picker(kPolicy, nullptr);
        EXPECT_EQ(picker.pickJobsByMiningAppId(kMiningApp, nullptr), 0) << c.mode;
        EXPECT_EQ(pickedDates(), c.picked) << c.mode;
        EXPECT_EQ(pickDocuments, c.documents) << c.mode;
        // Again: the picked job leads its subclient's rows, nothing more is taken.
        pickDocuments.clear();
        EXPECT_EQ(picker.pickJobsByMiningAppId(kMiningApp, nullptr), 0) << c.mode;
        EXPECT_TRUE(pickDocuments.empty()) << c.mode;
    }
}

// The candidates are the fulls (synthetic ones too) of the policy's plain
// subclients, each led by its own last pick for this mining subclient, in
// subclient order: subclient 501's pick of job 31 (20 January) covers
// January for 501 only, so subclient 500 still takes its December and
// January firsts (its incremental of 2 December is no full, its synthetic
// full of 2 January is), and 501 takes February's. Mining subclient 901's
// own full of 4 February is no candidate; 501's other status bits do not
// make it a mining one.
TEST_F(MiningPicking, CandidatesAreThePlainSubclientsFullsAfterTheirOwnPick) {
    insertProp(february(0));
    insertFull(kSubclient, 6, localTime(2025, 12, 2), 2);
    insertFull(kSubclient, 7, localTime(2026, 1, 2), 64);
    insertSubclient(501, kPolicy, kMiningStatus - 1);
    insertFull(501, 31, localTime(2026, 1, 20));
    insertFull(501, 32, localTime(2026, 2, 3));
    insertRow("archMiningPickedJobs", {{"miningAppId", kMiningApp}, {"jobId", 31}, {"quadrelId", 2}, {"appId", 501},
                                       {"startDate", localTime(2026, 1, 20)}});
    insertSubclient(901, kPolicy, kMiningStatus);
    insertFull(901, 41, localTime(2026, 2, 4));
    AMMiningProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByMiningAppId(kMiningApp, nullptr), 0);
    EXPECT_EQ(pickedDates(), "12-05 01-02 01-20 02-02 02-03");
    const std::vector<std::string> documents{
        "<r><h jobId=\"1\" quadrelId=\"2\" /></r>", "<r><h jobId=\"7\" quadrelId=\"2\" /></r>",
        "<r><h jobId=\"5\" quadrelId=\"2\" /></r>", "<r><h jobId=\"32\" quadrelId=\"2\" /></r>"};
    EXPECT_EQ(pickDocuments, documents);
}

// The candidate rows of subclient 501 in both orders: its last pick for the
// mining subclient (job 31, 20 January; job 30 was picked on 10 January) with
// r_selected 1, then its fulls and synthetic fulls started after the pick:
// job 33 started with job 31 and job 36 before it; job 35 is an incremental;
// jobs 37 and 38 started together.
TEST_F(MiningPicking, TheCandidateRowsOfASubclientFollowItsLastPick) {
    insertSubclient(501);
    insertFull(501, 30, localTime(2026, 1, 10));
    insertFull(501, 31, localTime(2026, 1, 20));
    insertFull(501, 33, localTime(2026, 1, 20));
    insertFull(501, 34, localTime(2026, 1, 25), 64);
    insertFull(501, 35, localTime(2026, 1, 26), 2);
    insertFull(501, 36, localTime(2026, 1, 15));
    insertFull(501, 37, localTime(2026, 2, 3));
    insertFull(501, 38, localTime(2026, 2, 3));
    for (int job : {30, 31})
        insertRow("archMiningPickedJobs", {{"miningAppId", kMiningApp}, {"jobId", job}, {"quadrelId", 2},
                                           {"appId", 501}, {"startDate", localTime(2026, 1, job == 30 ? 10 : 20)}});
    const struct {
        int lastFull;
        const char* rows;  // job:r_selected of subclient 501
    } cases[] = {
        {0, "31:1 34:0 37:0 38:0 "},
        {1, "31:1 38:0 37:0 34:0 "},
    };
    for (const auto& c : cases) {
        ArchMiningPickJobsByMiningAppId proc(nullptr);
        proc.setValues(kMiningApp, static_cast<int>(localTime(2026, 2, 5)), c.lastFull);
        std::string rows;
        int state = 0;
        while (getNextRow(&proc, &state, -1, 0) == 0) {
            const auto& row = *proc.getDataPtr();
            if (row.r_appId == 501) rows += std::to_string(row.r_jobId) + ":" + std::to_string(row.r_selected) + " ";
        }
        EXPECT_EQ(rows, c.rows) << c.lastFull;
    }
}

// Picks, and the roll-forward before them, go on the caller's transaction
// (without waiting for its lock) and stay the caller's to undo.
TEST_F(MiningPicking, PicksOnTheCallersTransaction) {
    PropRow january = february(0);
    january.currPeriodBegin = localTime(2026, 1, 1);
    january.currPeriodEnd = localTime(2026, 2, 1);
    insertProp(january);
    AMMiningProp picker(kPolicy, nullptr);
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(picker.pickJobsByMiningAppId(kMiningApp, &tran), 0);
    EXPECT_EQ(pickDocuments.size(), 3u);
    EXPECT_FALSE(capture.contains("Error starting transaction"));
    EXPECT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(pickedDates(), "");
    EXPECT_EQ(stored("currPeriodEnd"), localTime(2026, 2, 1));
}

// Without a property there are no periods: nothing is picked. A type whose
// periods cannot be stepped back ends the walk, and a failing read or pick
// ends the call.
TEST_F(MiningPicking, FailuresEndThePass) {
    AMMiningProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByMiningAppId(kMiningApp, nullptr), 0);
    EXPECT_TRUE(pickDocuments.empty());

    PropRow manual = february(0);
    manual.type = 9;
    insertProp(manual);
    EXPECT_EQ(picker.pickJobsByMiningAppId(kMiningApp, nullptr), -1);
    EXPECT_TRUE(capture.contains("Mining selection type [9] for archGroup [10] is not time based."));
    EXPECT_TRUE(pickDocuments.empty());

    sql("UPDATE archGroupMiningProp SET type = 4");
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archGroupGetMiningProp");
    EXPECT_EQ(picker.pickJobsByMiningAppId(kMiningApp, nullptr), -1) << "the property cannot be read";
    EXPECT_TRUE(pickDocuments.empty());
    zk::db::faults::clearAll();
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 3, 2001);
    EXPECT_EQ(picker.pickJobsByMiningAppId(kMiningApp, nullptr), -1);
    bool logged = false;
    for (const zk::log::Line& line : capture.lines()) logged |= line.tag == "AMMiningProp::pickJobsByMiningAppId";
    EXPECT_TRUE(logged) << "the database text under the call's tag";
    EXPECT_EQ(pickedDates(), "12-05") << "the pick before the failure stays";

    insertSubclient(901, kPolicy, kMiningStatus);
    EXPECT_EQ(picker.pickJobsByMiningAppId(901, nullptr), 7) << "the refused pick's retVal";
    EXPECT_EQ(pickDocuments.back(), "<r><h jobId=\"1\" quadrelId=\"2\" /></r>");
    EXPECT_EQ(pickedDates(901), "");
}

// Every mining subclient of the policy, and no other of its subclients; one
// failing turns the result into -1 and the others still pick.
TEST_F(MiningPicking, ByPolicy) {
    insertProp(february(kLastFull | kWaitForPeriodEnd));
    insertSubclient(901, kPolicy, kMiningStatus);
    insertSubclient(902, kPolicy, kMiningStatus);
    insertSubclient(903, 20, kMiningStatus);
    AMMiningProp picker(kPolicy, nullptr);
    EXPECT_EQ(picker.pickJobsByPolicy(), -1);
    EXPECT_EQ(pickedDates(kMiningApp), "12-20 01-10");
    EXPECT_EQ(pickedDates(902), "12-20 01-10");
    EXPECT_EQ(pickedDates(903), "");
    EXPECT_EQ(pickedDates(kSubclient), "");

    sql("DELETE FROM archMiningPickedJobs");
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    EXPECT_EQ(picker.pickJobsByPolicy(), -1) << "the subclients cannot be read";
    EXPECT_TRUE(capture.contains("pickJobsByPolicy failed. injected fault at fetch"));
    EXPECT_EQ(pickedDates(902), "");
}

// The hourly pass serves the enabled, started last-full daily, weekly and
// monthly properties, once per clock hour.
TEST_F(MiningPicking, HourlyPass) {
    insertProp(february(kLastFull));
    insertProp(february(0, 11));
    PropRow notStarted = february(kLastFull, 12);
    notStarted.startTime = localTime(2026, 3, 1);
    insertProp(notStarted);
    insertSubclient(911, 11, kMiningStatus);
    insertSubclient(511, 11);
    insertFull(511, 21, localTime(2026, 1, 20));
    insertSubclient(912, 12, kMiningStatus);
    insertSubclient(512, 12);
    insertFull(512, 22, localTime(2026, 1, 21));
    AMMiningProp picker(nullptr);
    EXPECT_EQ(picker.pickLastFullOfPeriod(static_cast<long>(localTime(2026, 2, 5, 10))), 0);
    EXPECT_EQ(pickedDates(kMiningApp), "12-20 01-10 02-02");
    EXPECT_EQ(pickedDates(911), "");
    EXPECT_EQ(pickedDates(912), "");

    sql("DELETE FROM archMiningPickedJobs");
    setClock(localTime(2026, 2, 5, 10, 59));
    EXPECT_EQ(picker.pickLastFullOfPeriod(static_cast<long>(localTime(2026, 2, 5, 10))), 0);
    EXPECT_EQ(pickedDates(kMiningApp), "") << "the same clock hour";
    setClock(localTime(2026, 2, 5, 11, 0));
    EXPECT_EQ(picker.pickLastFullOfPeriod(static_cast<long>(localTime(2026, 2, 5, 11))), 0);
    EXPECT_EQ(pickedDates(kMiningApp), "12-20 01-10 02-02");

    // The properties cannot be read: the pass fails and picks nothing.
    sql("DELETE FROM archMiningPickedJobs; ALTER TABLE archGroupMiningProp RENAME TO archGroupMiningPropGone");
    setClock(localTime(2026, 2, 5, 12, 0));
    EXPECT_EQ(picker.pickLastFullOfPeriod(static_cast<long>(localTime(2026, 2, 5, 12))), -1);
    EXPECT_TRUE(capture.contains("pickLastFullOfPeriod failed. no such table: archGroupMiningProp"));
    EXPECT_EQ(pickedDates(kMiningApp), "");
}

// Which properties the hourly pass takes: enabled, started by the pass's time
// (right at it too), daily, weekly or monthly. Each policy from 21 on has a
// mining subclient (its id is the policy's times 100) and a subclient with a
// full on 20 January.
TEST_F(MiningPicking, TheHourlyPassTakesOnlyItsProperties) {
    const long long now = localTime(2026, 2, 5, 10);
    const struct {
        const char* name;
        int type, enabled;
        long long startTime;
        bool picked;
    } cases[] = {
        {"monthly", kMonthly, 1, 0, true},
        {"daily", kDaily, 1, 0, true},
        {"weekly", kWeekly, 1, 0, true},
        {"disabled", kMonthly, 0, 0, false},
        {"started right at the time", kMonthly, 1, now, true},
        {"nth weekday", kNthWeekday, 1, 0, false},
    };
    int policy = 21;
    for (const auto& c : cases) {
        PropRow row;
        row.archGroupId = policy;
        row.type = c.type;
        row.enabled = c.enabled;
        row.startTime = c.startTime;
        row.flags = kLastFull;
        insertProp(row);
        insertSubclient(policy * 100, policy, kMiningStatus);
        insertSubclient(policy * 100 + 1, policy);
        insertFull(policy * 100 + 1, policy * 100, localTime(2026, 1, 20));
        ++policy;
    }
    AMMiningProp::resetHourStamps();
    AMMiningProp picker(nullptr);
    EXPECT_EQ(picker.pickLastFullOfPeriod(static_cast<long>(now)), 0);
    policy = 21;
    for (const auto& c : cases) EXPECT_EQ(pickedDates(policy++ * 100), c.picked ? "01-20" : "") << c.name;
}

}  // namespace
}  // namespace miningtest
