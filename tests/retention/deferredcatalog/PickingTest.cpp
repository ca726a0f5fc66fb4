// Picking for the deferred catalog: the walk over a policy's candidates in
// first- and last-full mode (each pick its own one-job list), its ends, the
// unpicking and withdrawal of jobs, a new job, the checks, and the hourly
// passes once per clock hour.
#include <vector>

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
        "UPDATE JMJobSnapDeferredCatalogStats SET disabled = 2 WHERE jobId = 2;"
        "UPDATE JMJobSnapDeferredCatalogStats SET disabled = 1 WHERE jobId = 3");
    insertJob(6, 501, localTime(2024, 12, 1));
    AMDeferredCatalogProp property(nullptr);
    EXPECT_EQ(property.unpickOldJobs(500, 5, nullptr), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId || ':' || disabled, ' ') FROM"
                           " (SELECT * FROM JMJobSnapDeferredCatalogStats ORDER BY jobId)"),
              "1:0 2:3 3:1 4:1 5:0 6:0");
    EXPECT_EQ(property.unpickOldJobs(500, 5, nullptr), 100) << "nothing left to withdraw";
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
    EXPECT_EQ(property.hasLastSnapJobMovedToTape(500, moved, policy), 0);
    EXPECT_FALSE(moved);
    EXPECT_EQ(policy, 11);
    sql("UPDATE JMJobSnapDeferredCatalogStats SET quadrelId = 3 WHERE jobId = 2");
    EXPECT_EQ(property.hasLastSnapJobMovedToTape(500, moved, policy), 0);
    EXPECT_TRUE(moved) << "only this deployment's jobs count";
    EXPECT_EQ(policy, 12);
    injectNext(Point::Fetch, 2011);
    EXPECT_EQ(property.hasLastSnapJobMovedToTape(500, moved, policy), 1);
}

}  // namespace
}  // namespace deferredtest
