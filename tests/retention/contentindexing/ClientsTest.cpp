// Around the picking: whether a job's content indexing is done, pruning jobs'
// content-index entries in batches, the client lists and the entity ids.
#include <string>
#include <vector>

#include "frame/records/InProcessArgs.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/retention/contentindexing/ContentIndexingTest.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace contentindexingtest {
namespace {

using zk::test::g_recordedAnswer;
using zk::test::g_recordedInputs;

// Client-list stand-ins: the ids of the rows below, in order.
std::vector<long long> g_clientRows;
int clientRowsBody(zk::db::ProcCall& call) {
    g_recordedInputs.push_back(call.inputs());
    for (long long id : g_clientRows) call.yield({zk::db::DBValue(id)});
    return 0;
}

std::vector<ArchiveJobId_t> jobKeys(int count) {
    std::vector<ArchiveJobId_t> jobs;
    for (int i = 1; i <= count; ++i) jobs.push_back(ArchiveJobId_t{2, i});
    return jobs;
}

class ContentIndexingAround : public ContentIndexingTest {
protected:
    void SetUp() override {
        g_recordedInputs.clear();
        g_recordedAnswer.clear();
        g_clientRows.clear();
    }
};

TEST_F(ContentIndexingAround, IndexingDoneOnArchiveFiles) {
    insertJobFile(500, 1, 100, 1, 64 | 16);
    insertJobFile(500, 2, 100, 1, 16 | 32);
    insertJobFile(500, 4, 100, 1, 1);  // bit 1 is not the indexed bit
    insertJobFile(500, INT32_MIN + 5, 100, 1, 64);  // job 2^31 + 5, as its column holds it
    AMContentIndexingProp picker(nullptr);
    struct Case {
        long long jobId;
        int quadrelId;
        bool done;
    } cases[] = {{1, 2, true},  {2, 2, false}, {3, 2, false}, {4, 2, false},
                 {(1LL << 32) + 1, 2, false},  // too wide: never job 1's
                 {1, 3, false},                // job 1 of another deployment
                 {0x80000005, 2, true},        // job 2^31 + 5, widened with its sign or not
                 {INT32_MIN + 5, 2, true}};
    for (const Case& c : cases) {
        bool done = !c.done;
        EXPECT_EQ(picker.isContentIndexingDoneOnAF(c.jobId, c.quadrelId, done), 0);
        EXPECT_EQ(done, c.done) << c.jobId << "/" << c.quadrelId;
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 41);
    bool done = true;
    EXPECT_EQ(picker.isContentIndexingDoneOnAF(1, 2, done), 2);
    EXPECT_FALSE(done);
    EXPECT_TRUE(capture.contains("GetOneRow failed on ArchFile table. Error[41]"));
}

// Batches of 50 with their first/last flags, rows text and the caller's value.
TEST_F(ContentIndexingAround, PruningBatches) {
    zk::test::ProcedureStandIn recording("archContentIndexDeleteCursor", &zk::test::recordingBody);
    g_recordedAnswer = {0LL};
    AMContentIndexingProp picker(nullptr);
    struct Case {
        int jobs;
        std::vector<std::vector<long long>> flags;  // first, last, rows per batch
    } cases[] = {
        {0, {}},
        {50, {{1, 1, 50}}},
        {51, {{1, 0, 50}, {0, 1, 1}}},
        {120, {{1, 0, 50}, {0, 0, 50}, {0, 1, 20}}},
    };
    for (const Case& c : cases) {
        g_recordedInputs.clear();
        std::vector<ArchiveJobId_t> jobs = jobKeys(c.jobs);
        EXPECT_EQ(picker.pruneContentIndex(jobs, 3), 0);
        ASSERT_EQ(g_recordedInputs.size(), c.flags.size()) << c.jobs;
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            const zk::db::DBRowValues& in = g_recordedInputs[i];
            EXPECT_EQ(zk::db::asInt64(in[0]), c.flags[i][0]);
            EXPECT_EQ(zk::db::asInt64(in[2]), c.flags[i][1]);
            EXPECT_EQ(zk::db::asInt64(in[3]), 3);
            const std::string rows = zk::db::asText(in[1]);
            std::size_t count = 0;
            for (std::size_t at = rows.find("SELECT "); at != std::string::npos; at = rows.find("SELECT ", at + 1))
                ++count;
            EXPECT_EQ(count, static_cast<std::size_t>(c.flags[i][2]));
        }
    }
    g_recordedInputs.clear();
    std::vector<ArchiveJobId_t> two{{2, 7}, {5, 9}};
    EXPECT_EQ(picker.pruneContentIndex(two, 0), 0);
    EXPECT_EQ(zk::db::asText(g_recordedInputs[0][1]), "SELECT 7,2 UNION ALL\nSELECT 9,5");
    g_recordedAnswer = {6LL};
    EXPECT_EQ(picker.pruneContentIndex(two, 0), 2);
    EXPECT_TRUE(logged("AMContentIndexingProp::pruneContentIndex",
                       "Failed to prune content index: \nSELECT 7,2 UNION ALL\\nSELECT 9,5\n"));  // the log escapes line breaks of values
}

// The catalogue's pruning ages the indexed files of every listed job and
// clears their content-indexing bits; a failing second batch undoes the first.
TEST_F(ContentIndexingAround, PruningIsAllOrNothing) {
    for (int job = 1; job <= 60; ++job) insertJobFile(500, job, 100, 1, job == 60 ? 16 : 16 | 64 | 1024);
    insertJobFile(500, 61, 100, 1, 16 | 64);
    std::vector<ArchiveJobId_t> jobs = jobKeys(60);
    AMContentIndexingProp picker(nullptr);

    zk::db::faults::injectAfter(zk::db::faults::Point::Call, 1, 47, "archContentIndexDeleteCursor");
    EXPECT_EQ(picker.pruneContentIndex(jobs, 4), 2);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFile WHERE flags & 16"), 61);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archContentIndexPruneJobs"), 0);
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 48);
    EXPECT_EQ(picker.pruneContentIndex(jobs, 4), 2);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFile WHERE flags & 16"), 61);
    // The aged record of the last job cannot be written: the jobs before it keep their bits too.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE INSERT ON archContentIndexingAged WHEN NEW.jobId = 59"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    EXPECT_EQ(picker.pruneContentIndex(jobs, 4), 2);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFile WHERE flags & 16"), 61);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archContentIndexingAged"), 0);
    ASSERT_EQ(catalog.exec("DROP TRIGGER refuse"), 0);

    EXPECT_EQ(picker.pruneContentIndex(jobs, 4), 0);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFile WHERE flags = 1024"), 59);
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE jobId = 60"), 0);
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE jobId = 61"), 16 | 64);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archContentIndexingAged WHERE pruneType = 4"), 59);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archContentIndexPruneJobs"), 0);
}

// A job is pruned in its own deployment only: the same job id's files in
// deployment 3 keep their bits and are not recorded as aged. Its file 6, with
// flag 1 only, was never indexed: it is not recorded either, and keeps its
// flag, as its picked index file 7 keeps its bit. The aged row of its indexed
// file 4 carries the file's cloud, subclient and job and the run's prune
// type, is not yet marked and of no operation type.
TEST_F(ContentIndexingAround, PruningStaysInTheJobsDeployment) {
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
        " cloudId) VALUES (4, 'e', 2, 10, 80, 500, 1, 100, 5, 1, 8), (5, 'f', 3, 10, 80, 500, 1, 100, 5, 1, 8),"
        " (6, 'g', 2, 10, 1, 500, 1, 100, 5, 1, 8), (7, 'i', 2, 10, 16, 500, 2, 100, 5, 1, 8)");
    std::vector<ArchiveJobId_t> jobs{{2, 5}};
    EXPECT_EQ(AMContentIndexingProp(nullptr).pruneContentIndex(jobs, 3), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(quadrelId || ':' || flags, ' ') FROM"
                           " (SELECT quadrelId, flags FROM archFile ORDER BY quadrelId, id)"),
              "2:0 2:1 2:16 3:80");
    EXPECT_EQ(catalog.text("SELECT group_concat(archFileId || '/' || quadrelId || '/' || cloudId || '/' || appId ||"
                           " '/' || pruneType || '/' || agedFlag || '/' || operationType || '/' || jobId, ' ')"
                           " FROM archContentIndexingAged"),
              "4/2/8/500/3/0/0/5");
}

TEST_F(ContentIndexingAround, ClientLists) {
    zk::test::ProcedureStandIn plain("archContentIndexingClients", &clientRowsBody);
    zk::test::ProcedureStandIn byType("archContentIndexingClientsByOperationType", &clientRowsBody);
    struct Case {
        std::vector<long long> rows;
        std::string before, after;
        int plainResult, byTypeResult;
        std::string byTypeAfter;
    } cases[] = {
        {{7, 9, 12}, "", "7,9,12", 0, 0, "7,9,12"},
        {{7, 9, 12}, "3", "3,7,9,12", 0, 0, "3,7,9,12"},
        {{}, "", "", 62, 62, ""},
        {{}, "3", "3", 0, 0, "3"},
        {{7, -30, 12}, "", "", 30, 30, "7"},
    };
    for (const Case& c : cases) {
        g_clientRows = c.rows;
        std::string text = c.before;
        EXPECT_EQ(AMContentIndexingProp::getContentIndexClients(5, text), c.plainResult);
        EXPECT_EQ(text, c.after);
        text = c.before;
        EXPECT_EQ(AMContentIndexingProp::getContentIndexClientsByOperationType(5, 1, text, 2), c.byTypeResult);
        EXPECT_EQ(text, c.byTypeAfter);
    }
    EXPECT_TRUE(capture.contains("ArchContentIndexingClients does not return clientIDs. 30"));
    const zk::db::DBRowValues byTypeInputs{5LL, 2LL, 1LL};
    EXPECT_EQ(g_recordedInputs.back(), byTypeInputs);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 48, "archContentIndexingClients");
    std::string text = "x";
    EXPECT_EQ(AMContentIndexingProp::getContentIndexClients(5, text), 2);
    EXPECT_EQ(text, "x");
}

// The catalogue's own client list: clients of the enabled properties of a cloud.
TEST_F(ContentIndexingAround, ClientsOfACloud) {
    insertSubclient(500, 7);
    insertSubclient(501, 4);
    insertSubclient(600, 9, 11);
    insertRule({});
    sql("UPDATE archContentIndexingRules SET cloudId = 5");
    std::string text;
    EXPECT_EQ(AMContentIndexingProp::getContentIndexClients(5, text), 0);
    EXPECT_EQ(text, "4,7");
    text.clear();
    EXPECT_EQ(AMContentIndexingProp::getContentIndexClientsByOperationType(5, 1, text, 2), 62);
}

// Each condition of the rules decides: another cloud's rule, a disabled rule
// (kept only when enabled ones are not asked for) and a rule of another
// operation type bring their policy's clients in only where they match.
TEST_F(ContentIndexingAround, EachRuleConditionDecidesTheClients) {
    insertSubclient(500, 7);
    insertSubclient(501, 4);
    insertSubclient(600, 9, 11);
    insertSubclient(700, 3, 12);
    sql("INSERT INTO archContentIndexingRules (archGroupId, operationType, enabled, cloudId) VALUES"
        " (10, 1, 1, 5), (11, 2, 0, 5), (12, 1, 1, 6), (12, 2, 1, 6)");
    std::string text;
    EXPECT_EQ(AMContentIndexingProp::getContentIndexClients(5, text), 0);
    EXPECT_EQ(text, "4,7");
    const struct {
        int enabledOnly, operationType;
        const char* clients;
    } cases[] = {{1, 1, "4,7"}, {0, 2, "9"}, {1, 2, ""}};
    for (const auto& c : cases) {
        text.clear();
        AMContentIndexingProp::getContentIndexClientsByOperationType(5, c.enabledOnly, text, c.operationType);
        EXPECT_EQ(text, c.clients) << c.enabledOnly << " " << c.operationType;
    }
}

TEST_F(ContentIndexingAround, EntityIds) {
    sql("INSERT INTO APP_EntityTokens (id, entityName, entityMsgId) VALUES (3, 'b', 30), (1, 'a', 10), (2, 'c', 20)");
    AMContentIndexingProp picker(nullptr);
    std::vector<int> ids{99}, msgIds{990};
    EXPECT_EQ(picker.getAllEntityIds(ids, msgIds), 0);
    EXPECT_EQ(ids, (std::vector<int>{99, 1, 2, 3}));
    EXPECT_EQ(msgIds, (std::vector<int>{990, 10, 20, 30}));
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 49);
    EXPECT_EQ(picker.getAllEntityIds(ids, msgIds), 2);
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_TRUE(logged("AMContentIndexingProp::getAllEntityIds", ""));
}

}  // namespace
}  // namespace contentindexingtest
