// The FLA indexing progress report served through post: the info and restart
// rows of each reported archive file and the jobs without a file still being
// indexed.
#include "platform/db/DBFaults.h"
#include "tests/service/snapchecks/cistats/IndexingStatsFixture.h"

namespace cistats {
namespace {

constexpr uint64_t kFla = 0x0D000187;

class FLAIndexingStatsTest : public IndexingStatsTest {
protected:
    void SetUp() override {
        IndexingStatsTest::SetUp();
        // 501 and 502 not started, 601 indexed; cloud 4.
        sql("INSERT INTO archFLAIndexingInfo (archFileId, quadrelId, cloudId, flags, indexTime, pushedItemCount)"
            " VALUES (501, 2, 4, 0, 0, 0), (502, 2, 4, 0, 0, 0), (601, 2, 4, 64, 55, 5)");
    }
    void report(std::vector<ZKA_ContentIndexingAfileStats_t> afiles) {
        ZKA_SetContentIndexingStats100Req_t req;
        req.jobId = 50;
        req.archGroupId = 10;
        req.numFiles = 3;
        req.ciEngineClientId = 77;
        req.numAfiles = static_cast<uint32_t>(afiles.size());
        req.afiles = afiles.data();
        replies.clear();
        post(kFla, req);
    }
    std::string info(int archFileId, int quadrelId = 2) {
        const std::string where = " FROM archFLAIndexingInfo WHERE archFileId = " + std::to_string(archFileId) +
                                  " AND quadrelId = " + std::to_string(quadrelId);
        return std::to_string(number("SELECT flags" + where)) + "/" +
               std::to_string(number("SELECT pushedItemCount" + where));
    }
    // offset/status/flags of the restart row, or "none".
    std::string restart(int archFileId, int quadrelId = 2) {
        const std::string where = " FROM archFLAIndexingRestart WHERE archFileId = " + std::to_string(archFileId) +
                                  " AND quadrelId = " + std::to_string(quadrelId);
        if (number("SELECT COUNT(*)" + where) == 0) return "none";
        return std::to_string(number("SELECT physicalOffset" + where)) + "/" +
               std::to_string(number("SELECT status" + where)) + "/" + std::to_string(number("SELECT flags" + where));
    }
};

TEST_F(FLAIndexingStatsTest, IndexingUnderWayThenStoppedThenDone) {
    report({entry(501, 100, 0, 10)});
    EXPECT_EQ(reply(kFla + 1).jobIds, std::vector<uint64_t>{});  // 501 is being indexed
    EXPECT_EQ(info(501), "32/10");
    EXPECT_EQ(restart(501), "100/0/0");
    EXPECT_EQ(number("SELECT cloudId + archGroupId * 1000 + ciEngineClientId * 100000 FROM archFLAIndexingRestart"),
              4 + 10'000 + 7'700'000);
    const long long firstTime = number("SELECT indexTime FROM archFLAIndexingInfo WHERE archFileId = 501");
    EXPECT_GT(firstTime, 0);

    report({entry(501, 250, 0, 20)});  // the info row stays as it was set
    EXPECT_EQ(info(501), "32/10");
    EXPECT_EQ(restart(501), "250/0/0");

    report({entry(501, 300, 2, 30)});  // stopped: to be restarted
    EXPECT_EQ(info(501), "32/10");
    EXPECT_EQ(restart(501), "300/2/1");

    report({entry(501, 0, 1, 40)});
    const JobsReply r = reply(kFla + 1);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.jobIds, std::vector<uint64_t>{50});  // 502 not started counts as finished
    EXPECT_EQ(info(501), "64/40");
    EXPECT_EQ(restart(501), "none");
    EXPECT_EQ(number("SELECT numFiles FROM JMAdminJobInfoTable WHERE jobId = 50"), 7 + 4 * 3);
}

// The client does not merge its rows: a file named twice in one report keeps
// its last row; a row in no known state (3) changes nothing.
TEST_F(FLAIndexingStatsTest, AFileNamedTwiceInOneReportKeepsItsLastRow) {
    report({entry(501, 100, 0, 10), entry(501, 250, 0, 20)});
    EXPECT_EQ(info(501), "32/20");
    EXPECT_EQ(restart(501), "250/0/0");
    report({entry(501, 300, 0, 30), entry(501, 400, 2, 40)});
    EXPECT_EQ(restart(501), "400/2/1");
    report({entry(501, 450, 2, 45), entry(501, 500, 3, 50)});
    EXPECT_EQ(restart(501), "450/2/1");
    report({entry(501, 0, 1, 50), entry(501, 0, 1, 60)});
    EXPECT_EQ(info(501), "64/60");
    EXPECT_EQ(restart(501), "none");
}

// Deployment 3 has files of the same ids: 501 of job 70, 502 being indexed
// (with its restart row) and 503 of job 50 being indexed. Each report reaches
// the rows of its own deployment only, and a job waits only for its own
// deployment's files.
TEST_F(FLAIndexingStatsTest, EachDeploymentKeepsItsOwnRows) {
    sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (501, 3, 'a3', 10, 400, 1, 100, 70, 1, 1), (503, 3, 'c3', 10, 400, 1, 103, 50, 1, 1);"
        "INSERT INTO archFLAIndexingInfo (archFileId, quadrelId, cloudId, flags) VALUES"
        " (501, 3, 4, 0), (502, 3, 4, 32), (503, 3, 4, 32);"
        "INSERT INTO archFLAIndexingRestart (archGroupId, cloudId, archFileId, quadrelId, physicalOffset)"
        " VALUES (10, 4, 502, 3, 7);"
        "INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, numFiles, skippedItems) VALUES (50, 3, 0, 0)");
    report({entry(501, 0, 1, 10), {501, 3, 0, 1, 20}});
    EXPECT_EQ(reply(kFla + 1).jobIds, (std::vector<uint64_t>{50, 70}));
    EXPECT_EQ(info(501), "64/10");
    EXPECT_EQ(info(501, 3), "64/20");

    report({entry(501, 0, 1, 30)});
    EXPECT_EQ(reply(kFla + 1).jobIds, std::vector<uint64_t>{50});
    EXPECT_EQ(info(501), "64/30");
    EXPECT_EQ(info(501, 3), "64/20");

    report({entry(502, 100, 0, 5)});
    EXPECT_EQ(restart(502), "100/0/0");
    EXPECT_EQ(restart(502, 3), "7/0/0");
    EXPECT_EQ(info(502, 3), "32/0");
    EXPECT_EQ(number("SELECT numFiles FROM JMAdminJobInfoTable WHERE jobId = 50 AND quadrelId = 3"), 0);
}

// One report of every state, each file reached by its own last row of the
// state that a step reads: 501 and 509 indexed (509's later row is neither
// indexed nor under way); 502 (its info flags 1) and its deployment-3 twin, 506
// (stopped by its later row), 507 (its later row with a negative offset) and
// 508 (offset 1) under way from now; 503 with a negative offset, which is no
// progress; 504 stopped; 505
// under way already, it and its twin and 510 following their restart rows.
// New restart rows take the cloud of the report's first file, 501's (every
// other info row names cloud 8); 505's own restart row keeps its cloud and
// engine client.
TEST_F(FLAIndexingStatsTest, EachFileTakesItsOwnLastRowOfEachState) {
    sql("INSERT INTO archFLAIndexingInfo (archFileId, quadrelId, cloudId, flags, indexTime, pushedItemCount) VALUES"
        " (502, 3, 8, 0, 0, 0), (503, 2, 8, 0, 0, 0), (504, 2, 8, 0, 0, 0), (505, 2, 8, 32, 1, 3),"
        " (506, 2, 8, 0, 0, 0), (507, 2, 8, 0, 0, 0), (508, 2, 8, 0, 0, 0), (509, 2, 8, 0, 0, 0), (510, 2, 8, 0, 0, 0);"
        "UPDATE archFLAIndexingInfo SET cloudId = 8 WHERE archFileId <> 501;"
        "UPDATE archFLAIndexingInfo SET flags = 1 WHERE archFileId = 502 AND quadrelId = 2;"
        "INSERT INTO archFLAIndexingRestart (archGroupId, cloudId, archFileId, quadrelId, physicalOffset,"
        " ciEngineClientId) VALUES (10, 4, 501, 2, 9, 77), (10, 9, 505, 2, 5, 66), (10, 9, 505, 3, 6, 66),"
        " (10, 9, 510, 2, 7, 66)");
    report({entry(501, 0, 1, 10), entry(502, 100, 0, 20), {502, 3, 70, 0, 27}, entry(503, -5, 0, 30),
            entry(504, 300, 2, 31), entry(505, 50, 0, 32), {505, 3, 55, 0, 33}, entry(506, 60, 0, 25),
            entry(506, 80, 2, 26), entry(507, 40, 0, 33), entry(507, -5, 0, 34), entry(508, 1, 0, 5),
            entry(509, 5, 1, 12), entry(509, -5, 0, 13), entry(510, 90, 2, 14)});
    EXPECT_EQ(reply(kFla + 1).status, 0u);
    const struct {
        int archFileId, quadrelId;
        const char* info;
        const char* restart;
    } files[] = {{501, 2, "64/10", "none"},   {502, 2, "32/20", "100/0/0"}, {502, 3, "32/27", "70/0/0"},
                 {503, 2, "0/0", "none"},     {504, 2, "0/0", "300/2/1"},   {505, 2, "32/3", "50/0/0"},
                 {505, 3, "", "55/0/0"},      {506, 2, "32/25", "80/2/1"},  {507, 2, "32/33", "40/0/0"},
                 {508, 2, "32/5", "1/0/0"},   {509, 2, "64/12", "none"},    {510, 2, "0/0", "90/2/1"}};
    for (const auto& f : files) {
        if (*f.info) {
            EXPECT_EQ(info(f.archFileId, f.quadrelId), f.info) << f.archFileId << "/" << f.quadrelId;
        }
        EXPECT_EQ(restart(f.archFileId, f.quadrelId), f.restart) << f.archFileId << "/" << f.quadrelId;
    }
    EXPECT_GT(number("SELECT indexTime FROM archFLAIndexingInfo WHERE archFileId = 501 AND quadrelId = 2"), 0)
        << "an indexed file takes the time of the report";
    EXPECT_EQ(number("SELECT cloudId * 100 + ciEngineClientId FROM archFLAIndexingRestart WHERE archFileId = 502"
                     " AND quadrelId = 2"),
              477);
    EXPECT_EQ(number("SELECT cloudId * 100 + ciEngineClientId FROM archFLAIndexingRestart WHERE archFileId = 505"
                     " AND quadrelId = 2"),
              966);
}

TEST_F(FLAIndexingStatsTest, AJobWaitsForItsFilesOutsideTheRequest) {
    sql("UPDATE archFLAIndexingInfo SET flags = 32 WHERE archFileId = 502");
    report({entry(501, 0, 1, 1), entry(601, 0, 1, 2), entry(602, 8, 2)});  // 602 has no archive file
    const JobsReply r = reply(kFla + 1);
    EXPECT_EQ(r.jobIds, std::vector<uint64_t>{60});
    EXPECT_EQ(restart(602), "8/2/1");
    EXPECT_TRUE(capture.contains("Arch file details afid=[602], quadrelId=[2], pOffset=[8], completed=[2]"));
    EXPECT_TRUE(capture.contains("Received FLA status update request for job [50], storePolicy [10]"));
}

TEST_F(FLAIndexingStatsTest, NothingToReportAndADatabaseError) {
    report({entry(501, 0, 0, 5)});
    EXPECT_EQ(reply(kFla + 1).status, 0u);
    EXPECT_TRUE(capture.contains("Received FLA status update request"));
    EXPECT_EQ(info(501), "0/0");

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "archFLAIndexingSetStats");
    report({entry(501, 0, 1, 5)});
    const JobsReply r = reply(kFla + 1);
    EXPECT_EQ(r.status, 2u);
    EXPECT_TRUE(r.jobIds.empty());
    EXPECT_EQ(info(501), "0/0");
    EXPECT_EQ(number("SELECT numFiles FROM JMAdminJobInfoTable WHERE jobId = 50"), 7);
    EXPECT_TRUE(capture.contains("Failed to update fla indexing stats for archGroup [10] retryCount [0]"));
    EXPECT_TRUE(capture.contains("injected fault in archFLAIndexingSetStats"));  // the cursor's own text
}

}  // namespace
}  // namespace cistats
