// Picking for the deferred catalog: the walk over a policy's candidates in
// first- and last-full mode (each pick its own one-job list), its ends, the
// unpicking and withdrawal of jobs, a new job, the checks, and the hourly
// passes once per clock hour.
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/archDeferredCatalogGetProp.h"
#include "Db/Proc/archDeferredCatalogPickByPolicy.h"
#include "Db/Proc/archDeferredCatalogPickNewJob.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "tests/retention/deferredcatalog/DeferredCatalogTest.h"

namespace deferredtest {
namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

// The job lists handed to the pick procedure, in order, while the object lives.
class PickRecorder {
public:
    PickRecorder() {
        s_documents.clear();
        m_previous = zk::db::replaceProcedure("archDeferredCatalogPickJobs", &record);
        s_next = m_previous;
    }
    ~PickRecorder() { zk::db::replaceProcedure("archDeferredCatalogPickJobs", m_previous); }
    PickRecorder(const PickRecorder&) = delete;
    PickRecorder& operator=(const PickRecorder&) = delete;

    const std::vector<std::string>& documents() const { return s_documents; }

private:
    static int record(zk::db::ProcCall& call) {
        s_documents.push_back(call.textInput(1));
        return s_next(call);
    }
    static inline std::vector<std::string> s_documents;
    static inline zk::db::ProcBody s_next = nullptr;
    zk::db::ProcBody m_previous;
};

std::string one(int jobId) { return "<r><h jobId=\"" + std::to_string(jobId) + "\" quadrelId=\"2\" /></r>"; }

class Picking : public DeferredCatalogTest {
protected:
    // Monthly on the 1st, today 5 February 2025: the current period is
    // February, the next one ends on 1 April.
    void SetUp() override {
        setClock(localTime(2025, 2, 5, 10));
        insertProperty(monthly(0));
    }

    static PropertyRow monthly(int flags, int policy = 10) {
        PropertyRow row;
        row.archGroupId = policy;
        row.flags = flags;
        row.currPeriodBegin = localTime(2025, 2, 1);
        row.currPeriodEnd = localTime(2025, 3, 1);
        row.prevPeriodBegin = localTime(2025, 1, 1);
        row.nextPeriodEnd = localTime(2025, 4, 1);
        return row;
    }

    // Subclient 500's jobs 1 to 5 started 5 and 20 December, 3 and 10 January
    // and 2 February.
    void insertMonthlyExample() {
        const long long starts[] = {localTime(2024, 12, 5), localTime(2024, 12, 20), localTime(2025, 1, 3),
                                    localTime(2025, 1, 10), localTime(2025, 2, 2)};
        for (int i = 0; i < 5; ++i) insertJob(i + 1, 500, starts[i]);
    }

    void setFlags(int flags) { sql("UPDATE ArchDeferredCatalogProp SET flags = " + std::to_string(flags)); }
};

TEST_F(Picking, WalksTheMonthlyExampleInBothModes) {
    const struct Case {
        const char* what;
        int flags;
        const char* arrange;
        std::vector<int> picks;
        const char* states;
    } cases[] = {
        {"first full", 0, "", {1, 3, 5}, "1:102 2:101 3:102 4:101 5:102"},
        {"last full", kLastFull, "", {5, 4, 2}, "1:101 2:102 3:101 4:102 5:102"},
        {"first full after an already picked first row", 0,
         "UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 102 WHERE jobId = 1", {3, 5},
         "1:102 2:101 3:102 4:101 5:102"},
        {"first full, incrementals and withdrawn jobs are no candidates", 0,
         "UPDATE JMBkpStats SET bkpLevel = 2 WHERE jobId = 1;"
         "UPDATE JMJobSnapDeferredCatalogStats SET disabled = 1 WHERE jobId = 3",
         {2, 4, 5}, "1:101 2:102 3:101 4:102 5:102"},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM JMBkpStats; DELETE FROM JMJobSnapDeferredCatalogStats");
        insertMonthlyExample();
        if (*c.arrange) sql(c.arrange);
        setFlags(c.flags);
        PickRecorder recorder;
        AMDeferredCatalogProp property(10, nullptr);
        EXPECT_EQ(property.pickJobsByPolicy(), 0) << c.what;
        std::vector<std::string> expected;
        for (int job : c.picks) expected.push_back(one(job));
        EXPECT_EQ(recorder.documents(), expected) << c.what;
        EXPECT_EQ(jobStates(), c.states) << c.what;
    }
}

// After a subclient whose first row is already picked, the next subclient
// starts from the reduced oldest period: its jobs before that are reached only
// when one of its rows is older than every boundary built so far.
TEST_F(Picking, TheSecondSubclientStartsFromTheReducedOldestPeriod) {
    for (const bool olderRow : {false, true}) {
        sql("DELETE FROM JMBkpStats; DELETE FROM JMJobSnapDeferredCatalogStats");
        insertMonthlyExample();
        sql("UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 102 WHERE jobId = 1");
        if (olderRow) insertJob(20, 501, localTime(2024, 11, 20));
        insertJob(21, 501, localTime(2024, 12, 10));
        insertJob(22, 501, localTime(2025, 1, 5));
        PickRecorder recorder;
        AMDeferredCatalogProp property(10, nullptr);
        EXPECT_EQ(property.pickJobsByPolicy(), 0);
        const std::vector<std::string> expected =
            olderRow ? std::vector<std::string>{one(3), one(5), one(20), one(21), one(22)}
                     : std::vector<std::string>{one(3), one(5), one(22)};
        EXPECT_EQ(recorder.documents(), expected) << olderRow;
    }
}

TEST_F(Picking, WhereTheWalkEnds) {
    insertMonthlyExample();
    {
        SCOPED_TRACE("a failing pick ends the walk with its code");
        injectNext(Point::Call, 2011, "archDeferredCatalogPickJobs");
        AMDeferredCatalogProp property(10, nullptr);
        EXPECT_EQ(property.pickJobsByPolicy(), 2011);
        EXPECT_EQ(jobStates(), "1:101 2:101 3:101 4:101 5:101");
    }
    {
        SCOPED_TRACE("the candidates cannot be read");
        injectNext(Point::Call, 2011, "archDeferredCatalogPickByPolicy");
        AMDeferredCatalogProp property(10, nullptr);
        EXPECT_EQ(property.pickJobsByPolicy(), -1);
    }
    {
        SCOPED_TRACE("the property cannot be read again: what was read before is not walked");
        AMDeferredCatalogProp property(10, nullptr);
        ASSERT_EQ(property.lookupProp(0), 0);
        injectNext(Point::Call, 2011, "archDeferredCatalogGetProp");
        EXPECT_EQ(property.pickJobsByPolicy(), -1);
        EXPECT_EQ(jobStates(), "1:101 2:101 3:101 4:101 5:101");
    }
    {
        SCOPED_TRACE("a policy without a property picks nothing");
        sql("UPDATE JMJobSnapDeferredCatalogStats SET archGrpId = 11");
        AMDeferredCatalogProp property(11, nullptr);
        EXPECT_EQ(property.pickJobsByPolicy(), 0);
        EXPECT_EQ(jobStates(), "1:101 2:101 3:101 4:101 5:101");
        sql("UPDATE JMJobSnapDeferredCatalogStats SET archGrpId = 10");
    }
    {
        SCOPED_TRACE("periods that cannot be stepped back end the walk");
        sql("UPDATE ArchDeferredCatalogProp SET type = 1");
        AMDeferredCatalogProp property(10, nullptr);
        EXPECT_EQ(property.pickJobsByPolicy(), -1);
        EXPECT_TRUE(capture.contains("The periods of storage policy [10] cannot be stepped back: picking ends"));
        EXPECT_EQ(jobStates(), "1:101 2:101 3:101 4:101 5:101");
    }
}

TEST_F(Picking, PickAndUnpickByListAndByTime) {
    insertMonthlyExample();
    AMDeferredCatalogProp property(nullptr);
    {
        PickRecorder recorder;
        std::vector<ArchiveJobId_t> none;
        EXPECT_EQ(property.pickJobs(10, none), 0);
        EXPECT_EQ(recorder.documents(), std::vector<std::string>{"<r></r>"});
    }
    std::vector<ArchiveJobId_t> jobs{{2, 1}, {2, 4}, {2, 5}};
    EXPECT_EQ(property.pickJobs(10, jobs), 0);
    EXPECT_EQ(jobStates(), "1:102 2:101 3:101 4:102 5:102");
    // Unpicking by time puts back the picks of jobs started from then on.
    EXPECT_EQ(property.unpickJobsByTime(10, static_cast<long>(localTime(2025, 1, 10)), 3, nullptr), 0);
    EXPECT_EQ(jobStates(), "1:102 2:101 3:101 4:101 5:101");
    // Unpicking a list on a caller's transaction withdraws the jobs; its
    // rollback undoes that.
    std::vector<ArchiveJobId_t> first{{2, 1}};
    for (const bool commit : {false, true}) {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(property.unpickJobs(10, first, 16, 4, &tran), 0);
        commit ? tran.commitTran() : tran.rollbackTran();
        EXPECT_EQ(catalog.text("SELECT catalogStatus || ':' || disabled || ':' || unPickReason || ':' || flags"
                               " FROM JMJobSnapDeferredCatalogStats WHERE jobId = 1"),
                  commit ? "101:1:16:4" : "102:0:0:0");
    }
    injectNext(Point::Call, 2011, "archDeferredCatalogUnpickByTime");
    EXPECT_EQ(property.unpickJobsByTime(10, 0, 0, nullptr), 2011);
}

TEST_F(Picking, OlderWaitingJobsOfASubclientAreWithdrawn) {
    insertMonthlyExample();
    sql("UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 100 WHERE jobId = 1;"
        "UPDATE JMJobSnapDeferredCatalogStats SET disabled = 2, catalogStatus = 102 WHERE jobId = 2;"
        "UPDATE JMJobSnapDeferredCatalogStats SET disabled = 1 WHERE jobId = 3");
    insertJob(6, 501, localTime(2024, 12, 1));
    insertJob(7, 500, localTime(2025, 2, 3), 103);
    insertJob(8, 500, localTime(2025, 2, 4));  // the job itself
    AMDeferredCatalogProp property(nullptr);
    EXPECT_EQ(property.unpickOldJobs(500, 8, nullptr), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId || ':' || disabled, ' ') FROM"
                           " (SELECT * FROM JMJobSnapDeferredCatalogStats ORDER BY jobId)"),
              "1:0 2:3 3:1 4:1 5:1 6:0 7:1 8:0");
    EXPECT_EQ(property.unpickOldJobs(500, 8, nullptr), 100) << "nothing left to withdraw";
    injectNext(Point::Commit, 2011);
    EXPECT_EQ(property.unpickOldJobs(501, 7, nullptr), 2011);
    EXPECT_EQ(catalog.scalar("SELECT disabled FROM JMJobSnapDeferredCatalogStats WHERE jobId = 6"), 0);
}

// A new full is picked at once when it is the first of its subclient's
// current period; full levels (and incrementals) roll the periods forward
// first, other levels do not.
TEST_F(Picking, ANewJob) {
    sql("UPDATE ArchDeferredCatalogProp SET currPeriodBegin = " + std::to_string(localTime(2025, 1, 1)) +
        ", currPeriodEnd = " + std::to_string(localTime(2025, 2, 1)));
    insertJob(7, 500, localTime(2025, 2, 3));
    insertJob(8, 500, localTime(2025, 2, 4));
    AMDeferredCatalogProp property(nullptr);
    EXPECT_EQ(property.pickNewJob(8, 500, 13, static_cast<long>(localTime(2025, 2, 4)), 4, 1, nullptr), 0);
    EXPECT_EQ(catalog.scalar("SELECT currPeriodEnd FROM ArchDeferredCatalogProp"), localTime(2025, 2, 1));
    EXPECT_EQ(jobStates(), "7:101 8:101") << "the job lies after the stored period";
    EXPECT_EQ(property.pickNewJob(7, 500, 13, static_cast<long>(localTime(2025, 2, 3)), 64, 1, nullptr), 0);
    EXPECT_EQ(catalog.scalar("SELECT currPeriodEnd FROM ArchDeferredCatalogProp"), localTime(2025, 3, 1));
    EXPECT_EQ(jobStates(), "7:102 8:101");
    EXPECT_EQ(property.pickNewJob(8, 500, 13, static_cast<long>(localTime(2025, 2, 4)), 1, 1, nullptr), 0);
    EXPECT_EQ(jobStates(), "7:102 8:101") << "the period has its first full";
    injectNext(Point::Call, 2011, "archDeferredCatalogPickNewJob");
    EXPECT_EQ(property.pickNewJob(8, 500, 13, 0, 4, 1, nullptr), 2011);
}

TEST_F(Picking, ChecksOfPickedAndLastJobs) {
    sql("INSERT INTO archGroup (id, defaultSnapCopy) VALUES (10, 0), (11, 5)");
    AMDeferredCatalogProp property(nullptr);
    EXPECT_EQ(property.checkPickedJobs(10, nullptr), 80);
    EXPECT_TRUE(capture.contains("checkPickedJobs for moving snap to media: No snap copy for archGroupId [10]."));
    EXPECT_EQ(property.checkPickedJobs(11, nullptr), 0);
    injectNext(Point::Call, 2011, "archDeferredCatalogCheckPickedJobs");
    EXPECT_EQ(property.checkPickedJobs(11, nullptr), -1);
    EXPECT_TRUE(capture.contains("checkPickedJobs failed."));

    bool moved = false;
    int policy = -1;
    EXPECT_EQ(property.hasLastSnapJobMovedToTape(500, moved, policy), 0);
    EXPECT_TRUE(moved) << "no job counts as catalogued";
    EXPECT_EQ(policy, 0);
    insertJob(1, 500, 100, 100, 12);
    insertJob(2, 500, 200, 101, 11);
    insertJob(3, 501, 300, 100, 13);  // a later job of another subclient
    EXPECT_EQ(property.hasLastSnapJobMovedToTape(500, moved, policy), 0);
    EXPECT_FALSE(moved);
    EXPECT_EQ(policy, 11);
    sql("UPDATE JMJobSnapDeferredCatalogStats SET quadrelId = 3 WHERE jobId = 2");
    EXPECT_EQ(property.hasLastSnapJobMovedToTape(500, moved, policy), 0);
    EXPECT_TRUE(moved) << "only this deployment's jobs count";
    EXPECT_EQ(policy, 12);
    sql("UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 101 WHERE jobId = 3");  // now waiting
    EXPECT_EQ(property.hasLastSnapJobMovedToTape(500, moved, policy), 0);
    EXPECT_TRUE(moved) << "only the subclient's own jobs count";
    EXPECT_EQ(policy, 12);
    injectNext(Point::Fetch, 2011);
    EXPECT_EQ(property.hasLastSnapJobMovedToTape(500, moved, policy), 1);
}

// Picking and unpicking by list touch only the listed job on its deployment,
// in the policy asked for, while it waits and is not withdrawn; unpicking by
// time puts back only picked jobs of the policy that started from then on.
// Job 1 also ran on deployment 3, job 2 belongs to policy 11, job 3 is being
// catalogued, job 4 is withdrawn and job 6 is catalogued.
TEST_F(Picking, ListsAndTimesKeepToTheirRows) {
    for (int job = 1; job <= 4; ++job) insertJob(job, 500, localTime(2025, 1, job), 101, job == 2 ? 11 : 10);
    insertJob(6, 500, localTime(2025, 1, 6), 100);
    sql("UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 103 WHERE jobId = 3;"
        "UPDATE JMJobSnapDeferredCatalogStats SET disabled = 1, unPickReason = 9 WHERE jobId = 4;"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (1, 3, 500, 1, " +
        std::to_string(localTime(2025, 1, 20)) + ");"
        "INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId, catalogStatus, appId, archGrpId) VALUES"
        " (1, 3, 101, 500, 10)");
    const auto rows = [this] {
        return catalog.text("SELECT group_concat(r, ' ') FROM (SELECT jobId || '/' || quadrelId || ':' ||"
                            " catalogStatus || ':' || disabled || ':' || unPickReason r"
                            " FROM JMJobSnapDeferredCatalogStats ORDER BY jobId, quadrelId)");
    };
    AMDeferredCatalogProp property(nullptr);
    std::vector<ArchiveJobId_t> all{{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 6}};
    EXPECT_EQ(property.pickJobs(10, all), 0);
    EXPECT_EQ(rows(), "1/2:102:0:0 1/3:101:0:0 2/2:101:0:0 3/2:103:0:0 4/2:101:1:9 6/2:100:0:0");
    sql("UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 102 WHERE jobId = 2 OR quadrelId = 3");
    EXPECT_EQ(property.unpickJobsByTime(10, static_cast<long>(localTime(2025, 1, 2)), 5, nullptr), 0);
    EXPECT_EQ(rows(), "1/2:102:0:0 1/3:101:0:5 2/2:102:0:0 3/2:103:0:0 4/2:101:1:9 6/2:100:0:0")
        << "job 1 of deployment 2 started before the time";
    EXPECT_EQ(property.unpickJobs(10, all, 7, 0, nullptr), 0);
    EXPECT_EQ(rows(), "1/2:101:1:7 1/3:101:0:5 2/2:102:0:0 3/2:101:1:7 4/2:101:1:9 6/2:100:0:0");
}

// The candidates of policy 10 on 5 February: subclient 500's fulls from its
// newest pick (job 3, being catalogued) on, and subclient 501's. Each other
// row is kept out by one rule: job 1 lies before the newest pick, job 2 is an
// older pick, job 5 an incremental, jobs 6 and 7 (a newer pick) withdrawn,
// jobs 8 and 9 (a pick) start after the time, job 10 is catalogued, and jobs
// 30 and 31 (a newer pick of subclient 500) belong to policy 11. Subclient
// 501's pick 21 starts right at the time, so neither it nor its start counts.
// Subclient 503 starts from its newest pick 41 (picked, not yet catalogued):
// the older pick 40 and job 42 between them stay out. Subclient 504's fulls 50
// and 51 start together, at 0. Job 3 also ran on deployment 3, later: that
// start is not job 3's.
TEST_F(Picking, CandidatesStartAtEachSubclientsNewestPick) {
    const struct {
        int jobId, appId;
        long long start;
        int status, policy, level, disabled;
    } rows[] = {
        {1, 500, localTime(2025, 1, 3), 101, 10, 1, 0},   {2, 500, localTime(2025, 1, 10), 102, 10, 1, 0},
        {3, 500, localTime(2025, 1, 12), 103, 10, 1, 0},  {4, 500, localTime(2025, 1, 15), 101, 10, 64, 0},
        {5, 500, localTime(2025, 1, 16), 101, 10, 2, 0},  {6, 500, localTime(2025, 1, 17), 101, 10, 1, 1},
        {7, 500, localTime(2025, 1, 20), 102, 10, 1, 1},  {8, 500, localTime(2025, 2, 10), 101, 10, 1, 0},
        {9, 500, localTime(2025, 2, 12), 102, 10, 1, 0},  {10, 500, localTime(2025, 1, 18), 100, 10, 1, 0},
        {20, 501, localTime(2025, 1, 4), 101, 10, 1, 0},  {30, 502, localTime(2025, 1, 11), 101, 11, 1, 0},
        {31, 500, localTime(2025, 1, 25), 102, 11, 1, 0}, {21, 501, localTime(2025, 2, 5, 10), 102, 10, 1, 0},
        {40, 503, localTime(2025, 1, 2), 103, 10, 1, 0},  {41, 503, localTime(2025, 1, 8), 102, 10, 1, 0},
        {42, 503, localTime(2025, 1, 6), 101, 10, 1, 0},  {43, 503, localTime(2025, 1, 9), 101, 10, 1, 0},
        {50, 504, 0, 101, 10, 1, 0},                      {51, 504, 0, 101, 10, 1, 0},
    };
    for (const auto& r : rows) {
        insertJob(r.jobId, r.appId, r.start, r.status, r.policy, r.level);
        sql("UPDATE JMJobSnapDeferredCatalogStats SET disabled = " + std::to_string(r.disabled) +
            " WHERE jobId = " + std::to_string(r.jobId));
    }
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (3, 3, 500, 1, " +
        std::to_string(localTime(2025, 1, 14)) + ")");
    for (const auto& [lastFull, expected] :
         {std::pair{0, "500:3:1 500:4:0 501:20:0 503:41:1 503:43:0 504:50:0 504:51:0"},
          std::pair{1, "500:4:0 500:3:1 501:20:0 503:43:0 503:41:1 504:51:0 504:50:0"}}) {
        ArchDeferredCatalogPickByPolicy candidates(nullptr);
        candidates.setValues(10, static_cast<int>(localTime(2025, 2, 5, 10)), lastFull);
        std::string listed;
        int state = 0;
        while (getNextRow(&candidates, &state, -1, 0) == 0) {
            const ArchDeferredCatalogPickByPolicy_t& c = *candidates.getDataPtr();
            listed += (listed.empty() ? "" : " ") + std::to_string(c.r_appId) + ":" + std::to_string(c.r_jobId) +
                      ":" + std::to_string(c.r_selected);
        }
        EXPECT_EQ(listed, expected) << "lastFull " << lastFull;
    }
}

// Asked for policy 0 at noon on 5 February, the procedure lists the
// properties due for the roll-forward: those without a current period begin
// (11) or end (12) and the one whose period ends right then (13); the one
// whose period runs on (14) waits, and so does one whose period began at the
// first second (15). A property's calendar comes with it, the standard one
// when its calendar has no row.
TEST_F(Picking, PropertiesDueForTheRollForward) {
    const long long now = localTime(2025, 2, 5, 12);
    const struct {
        int policy;
        long long begin, end;
        int calendarId;
    } rows[] = {{11, 0, localTime(2025, 3, 1), 0}, {12, localTime(2025, 2, 1), 0, 0}, {13, localTime(2025, 2, 1), now, 7},
                {14, localTime(2025, 2, 1), now + 1, 8}, {15, 1, localTime(2025, 3, 1), 0}};
    for (const auto& r : rows) {
        PropertyRow property = monthly(0, r.policy);
        property.currPeriodBegin = r.begin;
        property.currPeriodEnd = r.end;
        property.calendarId = r.calendarId;
        insertProperty(property);
    }
    sql("INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (7, 3, 2024, 4, 15)");
    const auto listed = [](int policy, long long time) {
        ArchDeferredCatalogGetProp properties(nullptr);
        properties.setValues(policy, static_cast<int>(time));
        std::string text;
        int state = 0;
        while (getNextRow(&properties, &state, -1, 0) == 0) {
            const ArchDeferredCatalogGetProp_t& p = *properties.getDataPtr();
            text += (text.empty() ? "" : " ") + std::to_string(p.archGroupId) + ":" + std::to_string(p.calendarType) +
                    "/" + std::to_string(p.beginYear) + "-" + std::to_string(p.beginMonth) + "-" +
                    std::to_string(p.beginDate);
        }
        return text;
    };
    EXPECT_EQ(listed(0, now), "11:0/1970-1-1 12:0/1970-1-1 13:3/2024-4-15");
    EXPECT_EQ(listed(14, now), "14:0/1970-1-1");

    // Each column of property 13 holds a value of its own, and comes in its own place.
    sql("UPDATE ArchDeferredCatalogProp SET flags = 2, startTime = 3, sourceCopyId = 4, deferredDays = 5,"
        " dayNumber = 12, prevPeriodBegin = 6, nextPeriodEnd = 7, numOfReaders = 8 WHERE archGroupId = 13");
    const std::string property13 = "13/1/" + std::to_string(kMonthly) + "/2/3/4/5/1/12/" +
                                   std::to_string(localTime(2025, 2, 1)) + "/" + std::to_string(now) +
                                   "/6/7/8/7/3/2024/4/15";
    EXPECT_EQ(zk::test::propertyRows<ArchDeferredCatalogGetProp>(13, 0), property13);
    const std::string due = zk::test::propertyRows<ArchDeferredCatalogGetProp>(0, now);
    EXPECT_EQ(due.substr(due.rfind(' ') + 1), property13);
}

// A new job of subclient 500 offered to the catalogue's procedure is picked
// at once only while nothing rules it out: job 7, a full started on 3
// February, waits in policy 10, whose first-full property has its current
// period from 1 February to 1 March; job 6 is another job of the subclient.
TEST_F(Picking, ANewJobIsPickedOnlyAsTheFirstFullOfItsPeriod) {
    const long long feb1 = localTime(2025, 2, 1), feb3 = localTime(2025, 2, 3), mar1 = localTime(2025, 3, 1);
    const std::string job6 = "INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId, catalogStatus, appId, "
                             "archGrpId) VALUES (6, 2, ";
    const struct Case {
        const char* what;
        std::string arrange;
        long long start;
        int appId, level, status;
    } cases[] = {
        {"a full", "", feb3, 500, 1, 102},
        {"a synthetic full", "", feb3, 500, 64, 102},
        {"an incremental", "", feb3, 500, 2, 101},
        {"on the period's begin", "", feb1, 500, 1, 102},
        {"on the period's end", "", mar1, 500, 1, 101},
        {"offered for another subclient", "", feb3, 501, 1, 101},
        {"withdrawn", "UPDATE JMJobSnapDeferredCatalogStats SET disabled = 1 WHERE jobId = 7", feb3, 500, 1, 101},
        {"being catalogued", "UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 103 WHERE jobId = 7", feb3,
         500, 1, 103},
        {"of another deployment", "UPDATE JMJobSnapDeferredCatalogStats SET quadrelId = 3 WHERE jobId = 7", feb3,
         500, 1, 101},
        {"a disabled property", "UPDATE ArchDeferredCatalogProp SET enabled = 0", feb3, 500, 1, 101},
        {"a last-full property", "UPDATE ArchDeferredCatalogProp SET flags = 4096", feb3, 500, 1, 101},
        {"a manual property", "UPDATE ArchDeferredCatalogProp SET type = 9", feb3, 500, 1, 101},
        {"job 6 picked in the period", job6 + "102, 500, 10)", feb3, 500, 1, 101},
        {"job 6 being catalogued in the period", job6 + "103, 500, 10)", feb3, 500, 1, 101},
        {"job 6 picked before the period", job6 + "102, 500, 10); UPDATE JMBkpStats SET servStartDate = " +
             std::to_string(feb1 - 1) + " WHERE jobId = 6", feb3, 500, 1, 102},
        {"job 6 of another subclient picked", job6 + "102, 501, 10)", feb3, 500, 1, 102},
        {"job 6 picked in another policy", job6 + "102, 500, 11)", feb3, 500, 1, 102},
        {"already catalogued", "UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = 100 WHERE jobId = 7", feb3,
         500, 1, 100},
        {"before the period's begin", "", feb1 - 1, 500, 1, 101},
        {"only another policy's property picks",
         "UPDATE ArchDeferredCatalogProp SET enabled = 0 WHERE archGroupId = 10", feb3, 500, 1, 101},
        {"a property with another flag", "UPDATE ArchDeferredCatalogProp SET flags = 1", feb3, 500, 1, 102},
        {"a weekly property", "UPDATE ArchDeferredCatalogProp SET type = 2", feb3, 500, 1, 102},
        {"a daily property", "UPDATE ArchDeferredCatalogProp SET type = 3", feb3, 500, 1, 102},
        {"an nth-weekday property", "UPDATE ArchDeferredCatalogProp SET type = 6", feb3, 500, 1, 102},
        {"an hourly property", "UPDATE ArchDeferredCatalogProp SET type = 10", feb3, 500, 1, 102},
        {"job 6 picked on the period's begin", job6 + "102, 500, 10); UPDATE JMBkpStats SET servStartDate = " +
             std::to_string(feb1) + " WHERE jobId = 6", feb3, 500, 1, 101},
        {"job 6 picked on the period's end", job6 + "102, 500, 10); UPDATE JMBkpStats SET servStartDate = " +
             std::to_string(mar1) + " WHERE jobId = 6", feb3, 500, 1, 102},
        {"job 6 picked before the period, in the period in deployment 3", job6 + "102, 500, 10);"
             " UPDATE JMBkpStats SET servStartDate = " + std::to_string(feb1 - 1) + " WHERE jobId = 6;"
             " INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (6, 3, 500, 1, " +
             std::to_string(feb3) + ")", feb3, 500, 1, 102},
    };
    PropertyRow other = monthly(0, 11);
    insertProperty(other);
    for (const Case& c : cases) {
        sql("DELETE FROM JMBkpStats; DELETE FROM JMJobSnapDeferredCatalogStats;"
            "UPDATE ArchDeferredCatalogProp SET enabled = 1, flags = 0, type = " + std::to_string(kMonthly));
        insertJob(7, 500, feb3);
        insertJob(8, 500, localTime(2025, 2, 4));  // another waiting full of the subclient: never picked here
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (6, 2, 500, 1, " +
            std::to_string(localTime(2025, 2, 2)) + ")");
        if (!c.arrange.empty()) sql(c.arrange);
        ArchDeferredCatalogPickNewJob proc(nullptr);
        proc.setValues(7, c.appId, 13, static_cast<int>(c.start), c.level, 1, 0);
        ASSERT_EQ(getOneRow(&proc, false, -1, 0), 0) << c.what;
        EXPECT_EQ(catalog.scalar("SELECT catalogStatus FROM JMJobSnapDeferredCatalogStats WHERE jobId = 7"), c.status)
            << c.what;
        EXPECT_EQ(catalog.scalar("SELECT catalogStatus FROM JMJobSnapDeferredCatalogStats WHERE jobId = 8"), 101)
            << c.what;
    }
}

}  // namespace
}  // namespace deferredtest
