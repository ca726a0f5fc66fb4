// Job data statistics rows of a job, and the pipe configuration that creation
// and update write alike.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "service/policycreation/PipelineRecords.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// The clock that SetUp fixes. The query in rows() spells the same number out as its modifiedTime
// filter, so change both together: with only one changed, rows() finds no row.
constexpr long long kNow = 1'800'000'000;

// Job 77 of deployment 2: archive files of types 1 and 2 on policy 10
// (default copy 100, copy 101 active, 102 inactive), an invalid one on policy
// 20, one of job 78, and one of type 3 of job 77 of deployment 3.
class JobDataStatsCreation : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        zk::seams::setWallClock([] { return kNow; });
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'p10', 100),"
                               " (20, 'p20', 200);"
                               "INSERT INTO archGroupCopy (id, archGroupId, name, isActive) VALUES (100, 10, 'a', 1),"
                               " (101, 10, 'b', 1), (102, 10, 'c', 0), (200, 20, 'd', 1);"
                               "INSERT INTO archFile (id, quadrelId, archGroupId, appId, fileType, jobId, isValid)"
                               " VALUES (1, 2, 10, 50, 1, 77, 1), (2, 2, 10, 50, 2, 77, 1), (3, 2, 10, 51, 1, 77, 1),"
                               " (4, 2, 20, 50, 1, 77, 0), (5, 2, 10, 50, 1, 78, 1), (6, 3, 10, 50, 3, 77, 1)"),
                  0);
    }
    // The clock is set through a free function and would outlive the fixture, so it is put back
    // for the tests that follow.
    void TearDown() override { zk::seams::resetAll(); }

    // "copy:type:status:opType:appId" of every row, sorted.
    std::string rows() const {
        // The filters are checks too: a row with another policy, deployment or time is missing
        // from the text instead of showing up wrong in it. The inner ORDER BY gives the rows by
        // copy and then by data type.
        return catalog.text(
            "SELECT group_concat(r, ' ') FROM (SELECT archGrpCopyId || ':' || dataType || ':' || status || ':' ||"
            " opType || ':' || appId AS r FROM JMJobDataStats WHERE jobId = 77 AND quadrelId = 2 AND archGrpId = 10"
            " AND modifiedTime = 1800000000 ORDER BY archGrpCopyId, dataType)");
    }

    // A data type of 0 asks for all types the job has files of; any other value limits the rows to
    // that type. The policy is not passed: the call finds it from the job's archive files.
    CreateJobDataStatsArgs_t job(int dataType = 0) {
        CreateJobDataStatsArgs_t args;
        args.jobId = 77;
        args.quadrelId = 2;
        args.statsInput3 = 4;  // the operation type
        args.statsInput4 = dataType;
        return args;
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(JobDataStatsCreation, RowsOnTheDefaultCopyHoldTheDataAndOnTheOthersWaitForIt) {
    CreateJobDataStatsArgs_t onlyLogs = job(2);
    ASSERT_EQ(hx.createJobDataStats(&onlyLogs, nullptr), 0);
    // File 2 is the job's only valid file of type 2. Active copies 100 and 101 get a row each,
    // inactive copy 102 gets none. The default copy's row has status 100, the other's 101.
    EXPECT_EQ(rows(), "100:2:100:4:50 101:2:101:4:50");

    // A fresh row on copy 101 would have status 101, so 100 marks this one: if the second call
    // wrote it anew, the mark would be gone.
    ASSERT_EQ(catalog.exec("UPDATE JMJobDataStats SET status = 100 WHERE archGrpCopyId = 101"), 0);
    CreateJobDataStatsArgs_t all = job();
    ASSERT_EQ(hx.createJobDataStats(&all, nullptr), 0);  // rows there are kept
    EXPECT_EQ(rows(), "100:1:100:4:50 100:2:100:4:50 101:1:101:4:50 101:2:100:4:50");
    // Counts the whole table, since rows() would hide strays. Two copies times two types make 4,
    // so the invalid file on policy 20, job 78 and deployment 3 added nothing.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats"), 4);
}

TEST_F(JobDataStatsCreation, FailuresAreReportedAndUndone) {
    struct Fault {
        Point point;
        const char* object;
        int code, status;
        const char* logged;
    };
    // A failed procedure or start gives the general status 2 whatever the database code was, while
    // a failed commit hands on its own code, 1025.
    for (const Fault& f :
         {Fault{Point::Call, "archJobDataStatsCreate", 2005, 2,
                "Error creating JMJobDataStats table entries for job [77] QuadrelId [2]"},
          Fault{Point::Start, "", 1025, 2, "Error starting transaction in ArMgrHX::createJobDataStats()"},
          Fault{Point::Commit, "", 1025, 1025,
                "Error committing transaction in ArMgrHX::createJobDataStats(): [1025"}}) {
        log.clear();
        zk::db::faults::injectNext(f.point, f.code, f.object);
        CreateJobDataStatsArgs_t args = job();
        EXPECT_EQ(hx.createJobDataStats(&args, nullptr), f.status) << f.logged;
        EXPECT_TRUE(log.contains(f.logged)) << f.logged;
        // Drops a fault that the call did not reach, which would otherwise hit the next round.
        zk::db::faults::clearAll();
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats"), 0);

    // On the caller's transaction the rows come with its commit.
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    CreateJobDataStatsArgs_t onCaller = job();
    onCaller.tran = &tran;
    ASSERT_EQ(hx.createJobDataStats(&onCaller, nullptr), 0);
    // Still active means that the call has not ended the transaction; the commit below is the
    // caller's own.
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats"), 4);
}

// Creating an application's pipe configuration writes it as an update does.
TEST(ArchConfigWrite, CreationIsTheUpdateOnTheCallersTransaction) {
    zk::test::TestCatalog catalog;
    ArchiveManagerHX hx(nullptr);
    // The write speed of 100 is there to be lost: the update below does not set that field, and
    // the row must end with the record's default of -1, not with the old value.
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed)"
                           " VALUES (500, 1, 3, 100)"),
              0);
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    CreateArchConfigArgs_t update;
    update.appNumber = 500;
    update.compressWhere = 2;
    update.numNWAgents = 4;
    update.tran = &tran;
    ASSERT_EQ(hx.updateArchConfig(&update, nullptr), 0);
    // The copy takes the transaction pointer along, so both writes wait for the one commit.
    CreateArchConfigArgs_t create = update;
    create.appNumber = 501;
    ASSERT_EQ(hx.createArchConfig(&create, nullptr), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archPipeConfig WHERE compressWhere = 2"), 0);  // not committed
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(appNumber || ':' || compressWhere || ':' || numNWAgents || ':' ||"
                           " NWWriteSpeed, ' ') FROM archPipeConfig"),
              "500:2:4:-1 501:2:4:-1");
}

}  // namespace
