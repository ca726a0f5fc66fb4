// Validity and backup-level marks on archive files: which files each writer
// touches, names bound as values, and failures that leave every file as it was.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "service/policyupdates/ArchFileMarkRecords.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// Job 60 of deployment 2 with index files of type 5 created at 10, 30 and 20,
// an invalid one at 25, one set aside at 40, one of type 6; a file of
// deployment 3 and one of job 61. Files 1 and 3 share the name 'a', file 8
// of job 60 has the SkyletDrive flag 0x8000, file 3 only the flag 0x1, and file
// 9 a name with a quote.
class ArchFileMarks : public zk::test::CatalogTest {
protected:
    // The creation times are set as traps. File 5 (40) and file 7 (50) are both newer than file 2
    // (30), but one is already set aside and the other belongs to deployment 3, so neither may be
    // taken for the newest index file of job 60 in deployment 2.
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, name, jobId, fileType, cTime, isValid, flags,"
                               " backupLevel) VALUES"
                               " (1, 2, 'a', 60, 5, 10, 1, 0, 0), (2, 2, 'b', 60, 5, 30, 1, 0, 0),"
                               " (3, 2, 'a', 60, 5, 20, 1, 1, 0), (4, 2, 'c', 60, 5, 25, 0, 0, 0),"
                               " (5, 2, 'd', 60, 5, 40, -1, 0, 0), (6, 2, 'e', 60, 6, 5, 1, 0, 0),"
                               " (7, 3, 'a', 60, 5, 50, 1, 0, 0), (10, 2, 'g', 61, 5, 10, 1, 0, 0),"
                               " (8, 2, 'a', 60, 7, 1, 1, 32768, 0), (9, 2, 'it''s', 60, 7, 1, 1, 0, 0)"),
                  0);
    }

    // "id:isValid:backupLevel" of every file.
    std::string files() const {
        // Sorting by the numeric id puts file 10 after file 9, and the expected texts rely on that
        // order.
        return catalog.text("SELECT group_concat(r, ' ') FROM (SELECT id || ':' || isValid || ':' || backupLevel AS r"
                            " FROM archFile ORDER BY id)");
    }

    // With tran left null the writer starts and commits a transaction of its own; with one passed
    // in, the outcome is left to the caller. No job is given, so a name reaches files of different
    // jobs and types in the deployment.
    int levelByName(const std::string& name, int level, int quadrelId, DBtran* tran = nullptr) {
        SetAfileBackupLevelArgsHX_t args;
        args.afileName = name;
        args.backupLevel = level;
        args.quadrelId = quadrelId;
        args.tran = tran;
        return hx.setAfileBackupLevel(&args, nullptr);
    }

    // Unlike levelByName, this narrows the name by job as well as by deployment.
    int invalidateByName(const std::string& name, uint64_t jobId, uint64_t quadrelId, DBtran* tran = nullptr) {
        MarkArchFilesInvalidByNameAndJobIDArgs_t args;
        args.afileName = name;
        args.jobId = jobId;
        args.quadrelId = quadrelId;
        args.tran = tran;
        return hx.MarkArchFilesInvalidByNameAndJobID(&args, nullptr);
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// What files() returns straight after SetUp. Comparing with it proves that neither a validity nor
// a level has changed on a single file.
constexpr const char* kInitial = "1:1:0 2:1:0 3:1:0 4:0:0 5:-1:0 6:1:0 7:1:0 8:1:0 9:1:0 10:1:0";

TEST_F(ArchFileMarks, OnlyTheNewestIndexFileOfTheTypeOfALocalJobStaysInPlay) {
    // File 2, created at 30, is the newest that still counts and keeps 1. Files 1 and 3 drop to
    // -1, and so does file 4, although it was already invalid with 0. File 6 has another type and
    // file 7 another deployment.
    EXPECT_EQ(hx.invalidateExtraIndexArchiveFiles(60, 5, nullptr), 0);
    EXPECT_EQ(files(), "1:-1:0 2:1:0 3:-1:0 4:-1:0 5:-1:0 6:1:0 7:1:0 8:1:0 9:1:0 10:1:0");
    EXPECT_EQ(hx.invalidateExtraIndexArchiveFiles(60, 5, nullptr), 0) << "the newest file alone is left";
    EXPECT_EQ(hx.invalidateExtraIndexArchiveFiles(61, 5, nullptr), 0) << "a single file";
    EXPECT_EQ(hx.invalidateExtraIndexArchiveFiles(62, 5, nullptr), 0) << "no file";
    EXPECT_EQ(files(), "1:-1:0 2:1:0 3:-1:0 4:-1:0 5:-1:0 6:1:0 7:1:0 8:1:0 9:1:0 10:1:0");
}

TEST_F(ArchFileMarks, BackupLevelsByNameAndByJob) {
    // Files 1, 3 and 8 share the name and take level 7 although file 8 has type 7 and the others
    // type 5. File 7 has the name too, but in deployment 3.
    EXPECT_EQ(levelByName("a", 7, 2), 0);
    EXPECT_EQ(files(), "1:1:7 2:1:0 3:1:7 4:0:0 5:-1:0 6:1:0 7:1:0 8:1:7 9:1:0 10:1:0") << "not deployment 3's";
    EXPECT_EQ(levelByName("it's", 9, 2), 0);
    // Pasted into the SQL text, this name would match every file and spread level 9. Bound as a
    // value it matches none, and a name without a match still answers 0.
    EXPECT_EQ(levelByName("x' OR '1'='1", 9, 2), 0) << "no file has that name";
    EXPECT_EQ(levelByName("nothing", 9, 2), 0);
    EXPECT_EQ(files(), "1:1:7 2:1:0 3:1:7 4:0:0 5:-1:0 6:1:0 7:1:0 8:1:7 9:1:9 10:1:0");

    // Deployment 3's file 11 of job 61 and job 60's files keep their levels.
    ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, name, jobId, fileType, cTime, isValid, flags,"
                           " backupLevel) VALUES (11, 3, 'h', 61, 5, 10, 1, 0, 0)"),
              0);
    // Levels 1024, 64, 128 and 32768 are all stored as 1, while 2 and 1 are stored as given. The
    // last entry writes 1, which is the level that file 10 shows in the full comparison after the
    // loop.
    const struct {
        uint64_t level;
        uint64_t written;
    } levels[] = {{1024, 1}, {64, 1}, {128, 1}, {32768, 1}, {2, 2}, {1, 1}};
    for (const auto& l : levels) {
        SetAfileBackupLevelByJobArgs_t args;
        args.jobId = 61;
        args.quadrelId = 2;
        args.backupLevel = l.level;
        EXPECT_EQ(hx.setAfileBackupLevelByJob(&args, nullptr), 0) << l.level;
        // The argument is also an output: the writer replaces the requested level with the one it
        // stored, so a caller that reuses the struct must set it again.
        EXPECT_EQ(args.backupLevel, l.written) << l.level;
        EXPECT_EQ(catalog.scalar("SELECT backupLevel FROM archFile WHERE id = 10"), static_cast<long long>(l.written));
    }
    EXPECT_EQ(files(), "1:1:7 2:1:0 3:1:7 4:0:0 5:-1:0 6:1:0 7:1:0 8:1:7 9:1:9 10:1:1 11:1:0");
    // A job without files is not an error, just like a name without files.
    SetAfileBackupLevelByJobArgs_t noFiles;
    noFiles.jobId = 62;
    noFiles.quadrelId = 2;
    noFiles.backupLevel = 4;
    EXPECT_EQ(hx.setAfileBackupLevelByJob(&noFiles, nullptr), 0);
}

TEST_F(ArchFileMarks, InvalidationByNameSparesSkyletDriveFiles) {
    // Files 1 and 3 become 0. The flag 0x1 of file 3 does not protect it, whereas 0x8000 (32768)
    // keeps file 8 valid under the same name and job.
    EXPECT_EQ(invalidateByName("a", 60, 2), 0);
    EXPECT_EQ(files(), "1:0:0 2:1:0 3:0:0 4:0:0 5:-1:0 6:1:0 7:1:0 8:1:0 9:1:0 10:1:0");
    // File 9 has type 7 and is invalidated as well, so it was the flag and not the type that
    // spared file 8.
    EXPECT_EQ(invalidateByName("it's", 60, 2), 0);
    EXPECT_EQ(invalidateByName("b' OR '1'='1", 60, 2), 0) << "no file has that name";
    EXPECT_EQ(invalidateByName("g", 60, 2), 0) << "another job's file";
    EXPECT_EQ(files(), "1:0:0 2:1:0 3:0:0 4:0:0 5:-1:0 6:1:0 7:1:0 8:1:0 9:0:0 10:1:0");
}

TEST_F(ArchFileMarks, ACallersTransactionKeepsTheMarksUntilItsOwnerDecides) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // All four writers run in the one transaction. The checks read outside it, so a commit by any
    // of them would show up as a difference from the starting text, both before and after the
    // rollback.
    EXPECT_EQ(hx.invalidateExtraIndexArchiveFiles(60, 5, &tran), 0);
    EXPECT_EQ(levelByName("a", 7, 2, &tran), 0);
    EXPECT_EQ(invalidateByName("b", 60, 2, &tran), 0);
    SetAfileBackupLevelByJobArgs_t args;
    args.jobId = 61;
    args.quadrelId = 2;
    args.backupLevel = 3;
    args.tran = &tran;
    EXPECT_EQ(hx.setAfileBackupLevelByJob(&args, nullptr), 0);
    EXPECT_EQ(files(), kInitial) << "nothing is committed";
    tran.rollbackTran();
    EXPECT_EQ(files(), kInitial);
}

TEST_F(ArchFileMarks, FailuresLeaveEveryFileAsItWas) {
    // The fault hits the read of the job's index files, before any file is marked.
    zk::db::faults::injectNext(Point::Fetch, 1025);
    EXPECT_EQ(hx.invalidateExtraIndexArchiveFiles(60, 5, nullptr), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::invalidateExtraIndexArchiveFiles() -- Error retrieving index archive files for"
                             " job [60]: "));
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(invalidateByName("a", 60, 2), 2);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::MarkArchFilesInvalidByNameAndJobID(): "));
    zk::db::faults::injectNext(Point::Commit, 1025);
    // Only a failed commit passes the database code through; the failed read and the failed start
    // above answer 2.
    EXPECT_EQ(levelByName("a", 7, 2), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction in ArMgrHX::setAfileBackupLevel(): [1025, "));
    EXPECT_EQ(files(), kInitial);

    // The trigger fires for each row about to be updated, so the calls below must name files that
    // exist: an UPDATE that matches no row would succeed. Its text "refused" has to turn up in
    // every writer's log line.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON archFile BEGIN SELECT RAISE(ABORT, 'refused');"
                           " END"),
              0);
    EXPECT_EQ(hx.invalidateExtraIndexArchiveFiles(60, 5, nullptr), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::invalidateExtraIndexArchiveFiles() -- Error invalidating extra index archive"
                             " files for job [60]: refused"));
    EXPECT_EQ(levelByName("a", 7, 2), 2);
    EXPECT_TRUE(log.contains("Error updating backupLevel for archive file [a]: refused"));
    SetAfileBackupLevelByJobArgs_t args;
    args.jobId = 60;
    args.quadrelId = 2;
    args.backupLevel = 3;
    EXPECT_EQ(hx.setAfileBackupLevelByJob(&args, nullptr), 2);
    EXPECT_TRUE(log.contains("Error setting backupLevel for job [60]: refused"));
    EXPECT_EQ(invalidateByName("a", 60, 2), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::MarkArchFilesInvalidByNameAndJobID Error updating archive file job validity"
                             " for job [60]: refused"));
    EXPECT_EQ(files(), kInitial);
}

}  // namespace
