// A subclient's pipe configuration and backup data deleted, a job's pipeline
// job list cleaned up, and a subclient's indexes marked for pruning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBMutation.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "service/policydeletion/PipelineDeletionRecords.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// The answer of the stand-in of the data deletion procedure, which first
// deletes the subclient's archive files as the real one would.
int g_answer = 0;
int deletingThenAnswering(zk::db::ProcCall& call) {
    const zk::db::mutation::TestsOwnSql own;
    // Subclient 5's file 10, by a statement that the real body registers.
    const int rc = call.exec("DELETE FROM archFile WHERE id = ? AND quadrelId = ?", {10LL, 2LL});
    if (rc != zk::db::DB_OK) return rc;
    call.yield({zk::db::DBValue(static_cast<long long>(g_answer))});
    return zk::db::DB_OK;
}

int refusingFlaMark(zk::db::ProcCall& call) {
    call.yield({zk::db::DBValue(7LL)});
    return zk::db::DB_OK;
}

class SubclientDataDeletion : public zk::test::CatalogTest {
protected:
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(SubclientDataDeletion, PipeConfiguration) {
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeConfig (appNumber) VALUES (7), (8)"), 0);
    GetArchConfigArgs_t args;
    args.appNumber = 7;
    EXPECT_EQ(hx.deleteArchConfig(&args, nullptr), 0);
    EXPECT_EQ(hx.deleteArchConfig(&args, nullptr), 0);  // none left is no failure
    args.appNumber = 0x100000000ULL + 8;                 // names no subclient, never app 8
    EXPECT_EQ(hx.deleteArchConfig(&args, nullptr), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(appNumber) FROM archPipeConfig"), "8");

    args.appNumber = 8;
    zk::db::faults::injectNext(Point::Commit, 1025);
    EXPECT_EQ(hx.deleteArchConfig(&args, nullptr), 2);
    EXPECT_TRUE(log.contains("Error committing transaction ArMgrHX::deleteArchConfig() with error [1025]"));
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.deleteArchConfig(&args, nullptr), 2);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::deleteArchConfig():"));
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archPipeConfig"), 1);
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE DELETE ON archPipeConfig BEGIN SELECT RAISE(ABORT, 'refused'); "
                           "END"),
              0);
    EXPECT_EQ(hx.deleteArchConfig(&args, nullptr), 2);
    EXPECT_TRUE(log.contains("Error deleting archPipeConfig entries for app [8]: "));
}

// Subclient 5 has two archive files on copy 1, subclient 6 one on copy 2;
// copy 1 carries extended flag 1, not the WORM one. Copy 3 is a WORM copy
// that holds nothing valid of subclient 5: an invalid copy of its file 10,
// and valid copies of subclient 7's files 13 and 11 of deployment 3 (the same
// id as subclient 5's file 11).
class AppDataDeletion : public SubclientDataDeletion {
protected:
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, extendedFlags) VALUES (1, 1), (2, 0), (3, 4294967296);"
                               " INSERT INTO archFile (id, quadrelId, appId) VALUES (10, 2, 5), (11, 2, 5), (12, 2, 6),"
                               " (13, 2, 7), (11, 3, 7);"
                               " INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES"
                               " (10, 2, 1, 1), (11, 2, 1, 1), (12, 2, 2, 1), (10, 2, 3, 0), (13, 2, 3, 1), (11, 3, 3, 1)"),
                  0);
    }
    std::string filesLeft() const {
        return catalog.text("SELECT group_concat(id) || '/' || (SELECT group_concat(archFileId) FROM archFileCopy)"
                            " FROM archFile");
    }
};

// Nothing that names a deleted file stays behind: its chunk mappings and
// dedup-store keys go with it; those of deployment 3's file 11 stay. Subclient
// 5 also has file 14 of deployment 3.
TEST_F(AppDataDeletion, DeletesTheSubclientsData) {
    ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, appId) VALUES (14, 3, 5);"
                           " INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (14, 3, 1, 1);"
                           " INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId,"
                           " chunkQuadrelId) VALUES (100, 10, 2, 1, 2), (101, 11, 2, 1, 2), (102, 11, 3, 3, 3),"
                           " (103, 12, 2, 2, 2), (104, 14, 3, 1, 3);"
                           " INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId) VALUES"
                           " (10, 2, 1, 4), (11, 2, 1, 4), (11, 3, 3, 4), (12, 2, 2, 4)"),
              0);
    EXPECT_EQ(hx.deleteArchStuffForAppId(5, nullptr), 0);
    EXPECT_EQ(filesLeft(), "11,12,13/11,12,13");
    EXPECT_EQ(catalog.text("SELECT group_concat(archChunkId) FROM archChunkMapping"), "102,103");
    EXPECT_EQ(catalog.text("SELECT group_concat(archFileId || '@' || quadrelId) FROM archFileSIDBKeys"), "11@3,12@2");
    EXPECT_EQ(hx.deleteArchStuffForAppId(0x100000000UL + 6, nullptr), 0);  // never subclient 6
    EXPECT_EQ(filesLeft(), "11,12,13/11,12,13");

    // On the caller's transaction the caller decides.
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.deleteArchStuffForAppId(6, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    EXPECT_EQ(filesLeft(), "11,12,13/11,12,13");
}

TEST_F(AppDataDeletion, RefusalsAndErrorsRollBack) {
    ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET extendedFlags = 4294967296 WHERE id = 1"), 0);
    EXPECT_EQ(hx.deleteArchStuffForAppId(5, nullptr), 92);
    EXPECT_TRUE(log.contains("Valid data for AppId [5] exist in worm storage and can not be deleted."));
    ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET isValid = 0"), 0);  // no valid data on WORM any more
    ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET extendedFlags = 0"), 0);

    // The stand-in's deletion is undone by the rollback.
    zk::test::ProcedureStandIn standIn("DeleteBackupByAppId", &deletingThenAnswering);
    struct Case {
        int answer;
        const char* logged;
    };
    for (const Case& c : {Case{85, "Snapshot are still mounted for AppId [5]. Try again later."},
                          Case{2019, "Database error for AppId [5]: "}}) {
        g_answer = c.answer;
        EXPECT_EQ(hx.deleteArchStuffForAppId(5, nullptr), c.answer) << c.logged;
        EXPECT_TRUE(log.contains(c.logged)) << c.logged;
        EXPECT_EQ(filesLeft(), "10,11,11,12,13/10,10,11,11,12,13") << c.logged;
    }
    g_answer = 0;
    zk::db::faults::injectNext(Point::Call, 2010, "DeleteBackupByAppId");
    EXPECT_EQ(hx.deleteArchStuffForAppId(5, nullptr), 2010);
    EXPECT_TRUE(log.contains("Database error for AppId [5]: "));
    zk::db::faults::injectNext(Point::Commit, 1025);
    EXPECT_EQ(hx.deleteArchStuffForAppId(5, nullptr), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction: [1025, "));
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.deleteArchStuffForAppId(5, nullptr), 2);
    EXPECT_TRUE(log.contains("Error starting transaction: "));
    EXPECT_EQ(filesLeft(), "10,11,11,12,13/10,10,11,11,12,13");
}

TEST_F(SubclientDataDeletion, PipeJobCleanup) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchPipelineJobList (id, jobId, quadrelId, count) VALUES"
                           " (1, 10, 2, 1), (2, 10, 2, 3), (1, 10, 3, 1), (1, 11, 2, 1)"),
              0);
    EXPECT_EQ(hx.cleanUpPipeJobs(10, 2), 0);
    EXPECT_EQ(hx.cleanUpPipeJobs(10, 2), 0);  // none left
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId || '/' || quadrelId) FROM ArchPipelineJobList"), "10/3,11/2");
    ASSERT_EQ(catalog.exec("DROP TABLE ArchPipelineJobList"), 0);
    EXPECT_EQ(hx.cleanUpPipeJobs(11, 2), 2);
    EXPECT_TRUE(log.contains("Error deleting archPipelineJobList record for job [11] quadrel [2]: "));
}

TEST_F(SubclientDataDeletion, IndexPruningMarks) {
    const std::string marks =
        "SELECT group_concat(archFileId || ',' || quadrelId || ',' || cloudId || ',' || appId || ',' || pruneType ||"
        " ',' || agedFlag || ',' || operationType || ',' || jobId, ' ') FROM archContentIndexingAged";
    EXPECT_EQ(hx.deleteOnlineContentIndexByApp(3, 2, 5, nullptr), 0);
    EXPECT_EQ(hx.deleteOnlineContentIndexByApp(3, 2, 5, nullptr), 0);  // a row each time
    EXPECT_EQ(catalog.text(marks), "0,2,3,5,2,0,1,0 0,2,3,5,2,0,1,0");
    ASSERT_EQ(catalog.exec("DELETE FROM archContentIndexingAged"), 0);

    EXPECT_EQ(hx.deleteFlaIndexByApp(9, 7, nullptr), 0);  // a subclient other than the FLA prune type 5
    EXPECT_EQ(catalog.text(marks), "0,0,9,7,5,0,1,0");

    // On the caller's transaction, never ended here.
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.deleteOnlineContentIndexByApp(3, 2, 6, &tran), 0);
    EXPECT_EQ(hx.deleteFlaIndexByApp(9, 6, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archContentIndexingAged"), 1);

    zk::db::faults::injectNext(Point::Call, 2010, "ArchFLAIndexingAgeBulk");
    EXPECT_EQ(hx.deleteFlaIndexByApp(9, 5, nullptr), 2);
    EXPECT_TRUE(log.contains("Error adding subclient [5] data for FLA pruning. Error code: [2010]"));
    {
        zk::test::ProcedureStandIn refusing("ArchFLAIndexingAgeBulk", &refusingFlaMark);
        EXPECT_EQ(hx.deleteFlaIndexByApp(9, 5, nullptr), 2);
        EXPECT_TRUE(log.contains("Error adding subclient [5] data for FLA pruning. Error code: [7]"));
    }
    ASSERT_EQ(catalog.exec("DROP TABLE archContentIndexingAged"), 0);
    EXPECT_EQ(hx.deleteOnlineContentIndexByApp(3, 2, 5, nullptr), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::deleteOnlineContentIndexByApp: "));
}

}  // namespace
