// The entry counts that dedup-database recovery jobs report, in the single
// form and the list form, served through post: the recovery job of the store,
// the row each report goes to, the failures, and reports of two processes
// that add up.
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/recoverystats/RecoveryStatsMsgs.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::injectAfter;
using zk::db::faults::Point;

constexpr uint64_t kSingleForm = 0x0D000162;
constexpr uint64_t kListForm = 0x0D000179;
constexpr int kCountsInjected = 2001;  // any database error

// Store 7 has sub-stores 71 and 72, store 8 only 81, store 10 none. Running
// recovery jobs (op type 80, state 1, local deployment) carry their store in
// job option 1777365717: job 500 rebuilds store 7, 600 store 8, 700 store 10.
// Job 650 rebuilds store 8 too; its reports go to the first job, 600.
// Stores 91 to 94 each have a job that misses one condition: not running, not a
// recovery, another deployment, the store in another option.
class RecoveryStatsTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        sql("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId) VALUES (7, 72, 2), (7, 71, 2),"
            " (8, 81, 2), (8, 82, 3);"
            "INSERT INTO JMJobInfo (jobId, quadrelId, opType, state) VALUES (500, 2, 80, 1), (600, 2, 80, 1),"
            " (700, 2, 80, 1), (901, 2, 80, 0), (902, 2, 4, 1), (903, 3, 80, 1), (904, 2, 80, 1), (650, 2, 80, 1);"
            "INSERT INTO TM_JobOptions (jobId, optionId, value) VALUES (500, 1777365717, 7), (600, 1777365717, 8),"
            " (700, 1777365717, 10), (901, 1777365717, 91), (902, 1777365717, 92), (903, 1777365717, 93),"
            " (904, 1777365716, 94), (500, 1777365716, 94), (650, 1777365717, 8)");
    }


    // Every history row in key order: "store/job/deployment/sub-store:all primary,all secondary,new primary,new
    // secondary", separated by blanks.
    std::string rows() const {
        return catalog.text(
            "SELECT group_concat(r, ' ') FROM (SELECT SIDBStoreId || '/' || AdminJobId || '/' || QuadrelId || '/' ||"
            " SubStoreId || ':' || AllPrimaryEntries || ',' || AllSecondaryEntries || ',' || NewPrimaryEntries || ','"
            " || NewSecondaryEntries AS r FROM IdxSIDBRecoveryHistory ORDER BY AdminJobId, QuadrelId, SubStoreId)");
    }

    // Posts one request and gives back the status of its one reply.
    template <class Reply, class Request>
    static uint32_t post(uint64_t code, Request& request) {
        InProcessNetwork net("ma1");
        ZkSessionSend session(&net);
        ArchiveManagerHX hx(&session);
        zksDatabuf buffer{sizeof request, sizeof request, 0, &request};
        hx.post(code, 0, &buffer);
        if (net.replies().size() != 1 || net.replies()[0].code != code + 1) return 0xFFFFFFFF;
        return net.replies()[0].template as<Reply>().status;
    }

    static uint32_t single(int storeId, int subStoreId, int64_t allPrimary = 100, int quadrelId = 2) {
        ZKA_SetDDBRecoveryStatsReq_t req{storeId, 42, quadrelId, allPrimary, 20, 3, 4, subStoreId};
        return post<ZKA_SetDDBRecoveryStatsResp_t>(kSingleForm, req);
    }

    static uint32_t list(int storeId, int adminJobId, std::vector<DDBSubStoreStatsMsg_t> entries) {
        ZKA_SetDDBRecoverySubStoreStatsReq_t req{storeId, adminJobId, 2, 0, static_cast<int32_t>(entries.size()),
                                                 entries.empty() ? nullptr : entries.data()};
        return post<ZKA_SetDDBRecoverySubStoreStatsResp_t>(kListForm, req);
    }

    static DDBSubStoreStatsMsg_t entry(int subStoreId, int64_t allPrimary) {
        return {subStoreId, allPrimary, 2 * allPrimary, 3 * allPrimary, 4 * allPrimary, 0};
    }

    // The one log line, checked for its tag, job id and text.
    void expectOneLine(const std::string& tag, long long jobId, const std::string& text) {
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].tag, tag);
        EXPECT_EQ(lines[0].jobId, jobId);
        EXPECT_EQ(lines[0].text.rfind(text, 0), 0u) << lines[0].text;
    }

    zk::log::Capture capture;
};

// A first report of a job makes its row for the named sub-store (without
// asking the store's list), else for the store's only sub-store.
TEST_F(RecoveryStatsTest, SingleFormMakesTheRowOfTheNamedOrOnlySubStore) {
    const struct Case {
        int storeId, subStoreId;
        uint32_t status;
        const char* rows;
        const char* line;  // null: none; else a line of the recovery job
        int adminJobId;
    } cases[] = {
        {7, 5, 0, "7/500/2/5:100,20,3,4", nullptr, 500},
        {8, 0, 0, "8/600/2/81:100,20,3,4", nullptr, 600},
        {8, -1, 0, "8/600/2/81:100,20,3,4", nullptr, 600},
        {7, 0, 2, "", "Multiple substores received for SIDBStoreId[7] howMany[2]", 500},
        {10, 0, 2, "", "Multiple substores received for SIDBStoreId[10] howMany[0]", 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.storeId) + "/" + std::to_string(c.subStoreId));
        sql("DELETE FROM IdxSIDBRecoveryHistory");
        capture.clear();
        EXPECT_EQ(single(c.storeId, c.subStoreId), c.status);
        EXPECT_EQ(rows(), c.rows);
        if (c.line)
            expectOneLine("AMHX::setDDBRecoveryStats", c.adminJobId, c.line);
        else
            EXPECT_TRUE(capture.lines().empty());
    }
}

// Later reports add to the job's first row in key order, whatever sub-store
// they name, and make it the reported store's; what the recovery job keeps in
// the row stays.
TEST_F(RecoveryStatsTest, SingleFormAddsToTheFirstRowOfTheJob) {
    sql("INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId, StartTime, Status,"
        " FailureReason, AllPrimaryEntries, AllSecondaryEntries, NewPrimaryEntries, NewSecondaryEntries, flags) VALUES"
        " (6, 500, 2, 72, 0, 0, '', 1, 1, 1, 1, 0), (6, 500, 2, 71, 1234, 3, 'kept', 10, 10, 10, 10, 9),"
        " (6, 500, 3, 1, 0, 0, '', 0, 0, 0, 0, 0), (6, 500, 1, 1, 0, 0, '', 0, 0, 0, 0, 0),"
        " (6, 499, 2, 1, 0, 0, '', 0, 0, 0, 0, 0)");
    EXPECT_EQ(single(7, 72), 0u);
    EXPECT_EQ(single(7, 0, 5000000000LL), 0u);
    EXPECT_EQ(rows(), "6/499/2/1:0,0,0,0 6/500/1/1:0,0,0,0 7/500/2/71:5000000110,50,16,18 6/500/2/72:1,1,1,1 "
                      "6/500/3/1:0,0,0,0");
    EXPECT_EQ(catalog.text("SELECT StartTime || ',' || Status || ',' || FailureReason || ',' || flags FROM"
                           " IdxSIDBRecoveryHistory WHERE SubStoreId = 71"),
              "1234,3,kept,9");
}

// Reports of two processes for the same rows, the first of them racing to make
// the rows, add up to the sum of all reports.
TEST_F(RecoveryStatsTest, ReportsOfTwoProcessesAddUp) {
    constexpr int kReports = 60;
    const auto report = [] {
        bool allAnswered = true;
        for (int i = 0; i < kReports; ++i) {
            allAnswered = single(7, 71, 1) == 0 && allAnswered;
            allAnswered = list(7, 0, {entry(71, 10), entry(72, 1)}) == 0 && allAnswered;
        }
        return allAnswered;
    };
    zk::db::closeIdleConnections();  // the child opens connections of its own
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(report() ? 0 : 1);
    EXPECT_TRUE(report());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Sub-store 71 got 1 + 10 all-primary entries per report pair, sub-store 72 one.
    const int pairs = 2 * kReports;
    EXPECT_EQ(rows(), "7/500/2/71:" + std::to_string(11 * pairs) + "," + std::to_string(40 * pairs) + "," +
                          std::to_string(33 * pairs) + "," + std::to_string(44 * pairs) + " 7/500/2/72:" +
                          std::to_string(pairs) + "," + std::to_string(2 * pairs) + "," + std::to_string(3 * pairs) +
                          "," + std::to_string(4 * pairs));
}

// Each entry of the list goes to its own row, made on its first report; the
// recovery job is the named one, else the store's running one.
TEST_F(RecoveryStatsTest, ListFormAddsEachEntryToItsSubStoresRow) {
    sql("INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId, AllPrimaryEntries)"
        " VALUES (6, 500, 2, 71, 5)");
    EXPECT_EQ(list(7, 0, {entry(71, 1), entry(72, 10)}), 0u);
    EXPECT_EQ(list(7, 555, {entry(72, 100)}), 0u);
    EXPECT_EQ(list(7, 500, {entry(72, 100)}), 0u);
    EXPECT_EQ(list(7, 500, {}), 0u);
    EXPECT_EQ(rows(), "7/500/2/71:6,2,3,4 7/500/2/72:110,220,330,440 7/555/2/72:100,200,300,400");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(RecoveryStatsTest, WithoutARunningRecoveryJobOfTheStoreNothingIsWritten) {
    for (int storeId : {91, 92, 93, 94, 95}) {
        SCOPED_TRACE(storeId);
        const std::string line = "Encountered a DB error for SIDBStoreId [" + std::to_string(storeId) + "]: ";
        capture.clear();
        EXPECT_EQ(single(storeId, 5), 2u);
        expectOneLine("AMHX::setDDBRecoveryStats", 42, line);
        capture.clear();
        EXPECT_EQ(list(storeId, -1, {entry(71, 1)}), 2u);
        expectOneLine("AMHX::setDDBRecoveryStatsForSubStores", -1, line);
    }
    EXPECT_EQ(rows(), "");
}

// A failed row insert leaves the list going on; a failed read or addition to
// an existing row ends it. Rows written before a failure stay. Sub-store 72
// has rows of an earlier job and of another deployment, which are not the job's.
TEST_F(RecoveryStatsTest, ListFormFailuresAnswerTwoAndKeepWhatWasWritten) {
    const std::string kOthers = "6/499/2/72:5,5,5,5 6/500/1/72:5,5,5,5 ";
    const struct Case {
        const char* what;
        Point point;
        int passes;
        std::string rows;
        const char* line;
    } cases[] = {
        {"the second row cannot be made", Point::Call, 1, kOthers + "7/500/2/71:1,2,3,4 7/500/2/73:3,6,9,12",
         "Encountered a DB error for AdminJobId [500] QuadrelId [2]: "},
        {"the second row cannot be read", Point::Fetch, 2, kOthers + "7/500/2/71:1,2,3,4 7/500/2/72:9,9,9,9",
         "Encountered a DB error for AdminJobId [500] QuadrelId [2] SubStoreId[72]: "},
        {"the second row cannot be added to", Point::Call, 1, kOthers + "7/500/2/71:1,2,3,4 7/500/2/72:9,9,9,9",
         "Encountered a DB error for AdminJobId [500] QuadrelId [2] SubStoreId[72]: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool existing = c.rows.find("72:9") != std::string::npos;
        sql("DELETE FROM IdxSIDBRecoveryHistory;"
            "INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId, AllPrimaryEntries,"
            " AllSecondaryEntries, NewPrimaryEntries, NewSecondaryEntries) VALUES (6, 499, 2, 72, 5, 5, 5, 5),"
            " (6, 500, 1, 72, 5, 5, 5, 5)");
        if (existing)
            sql("INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId, AllPrimaryEntries,"
                " AllSecondaryEntries, NewPrimaryEntries, NewSecondaryEntries) VALUES (7, 500, 2, 72, 9, 9, 9, 9)");
        capture.clear();
        injectAfter(c.point, c.passes, kCountsInjected, c.point == Point::Call ? "IdxSIDBRecoveryHistoryAddCounts" : "");
        EXPECT_EQ(list(7, 500, {entry(71, 1), entry(72, 2), entry(73, 3)}), 2u);
        EXPECT_EQ(rows(), c.rows);
        expectOneLine("AMHX::setDDBRecoveryStatsForSubStores", 500, c.line);
        zk::db::faults::clearAll();
    }
}

TEST_F(RecoveryStatsTest, SingleFormFailuresAnswerTwoAndChangeNothing) {
    const struct Case {
        const char* what;
        Point point;
        int passes;
        int subStoreId;
        const char* line;
        const char* rows;  // before and after
    } cases[] = {
        {"the row cannot be made", Point::Call, 0, 5, "Encountered a DB error for AdminJobId [600] QuadrelId [2]: ", ""},
        {"the job's rows cannot be read", Point::Fetch, 1, 5,
         "Encountered a DB error for AdminJobId [600] QuadrelId [2]: ", ""},
        {"the store's sub-stores cannot be read", Point::Fetch, 2, 0,
         "Error occurred while getting the substoreList for StoreId[8] qdId[2] Error[2001] dbErr[2001]", ""},
        {"the job's row cannot be added to", Point::Call, 0, 0,
         "Encountered a DB error for AdminJobId [600] QuadrelId [2]: ", "8/600/2/81:9,9,9,9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM IdxSIDBRecoveryHistory");
        if (*c.rows)
            sql("INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId, AllPrimaryEntries,"
                " AllSecondaryEntries, NewPrimaryEntries, NewSecondaryEntries) VALUES (8, 600, 2, 81, 9, 9, 9, 9)");
        capture.clear();
        injectAfter(c.point, c.passes, kCountsInjected, c.point == Point::Call ? "IdxSIDBRecoveryHistoryAddCounts" : "");
        EXPECT_EQ(single(8, c.subStoreId), 2u);
        EXPECT_EQ(rows(), c.rows);
        const auto lines = capture.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().tag, "AMHX::setDDBRecoveryStats");
        EXPECT_EQ(lines.back().jobId, 600);
        EXPECT_EQ(lines.back().text.rfind(c.line, 0), 0u) << lines.back().text;
        zk::db::faults::clearAll();
    }
}

// A count whose list is missing reads nothing that is not there.
TEST_F(RecoveryStatsTest, ListFormRefusesACountWithoutItsList) {
    ZKA_SetDDBRecoverySubStoreStatsReq_t req{7, 500, 2, 0, 3, nullptr};
    EXPECT_EQ(post<ZKA_SetDDBRecoverySubStoreStatsResp_t>(kListForm, req), 2u);
    EXPECT_EQ(rows(), "");
    expectOneLine("AMHX::setDDBRecoveryStatsForSubStores", 500, "Refused a report of [3] substores without their list");
}

}  // namespace
