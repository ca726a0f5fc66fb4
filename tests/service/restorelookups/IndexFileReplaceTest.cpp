// The waiting index archive file (type 33) of an application made the index of
// the backup cycle around a time stamp, through post. Subclient 700 on policy
// 10 (default copy 101, copies 102 and 103) has these archive files:
//
//   0, 800, 801 incremental data and index before the first full (job 5), and
//               an index of deployment 3 without a creation time
//   1000..1501  cycle A: full (job 1) and incremental (job 2), each with an index
//   2000..2501  cycle B: full (job 3) and incremental (job 4), each with an index
//   2600        cycle D: a full without an index (job 8)
//   2700..2851  cycle C: full (job 6) with an index of the same second, an
//               incremental index (job 7), and a full (job 10) whose data
//               archive file is not valid: its valid index is the cycle's last
//
// and two type-33 archive files, the newer one (id 9) valid, and a newer one
// that is not. Subclient 710 has an index but no type-33 archive file.
#include <string>

#include "platform/seams/Seams.h"
#include "service/restorelookups/IndexHistoryMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

using zk::db::faults::Point;

constexpr long long kNow = 5000;

// Job 2: data on each copy (aged on 103), its index on 101; job 1, and job 4
// of the next cycle: each its index on 101 and an older replaced index that it
// duplicates.
constexpr const char* kStatistics =
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, disabled, appId, quadrelId,"
    " retentionFlags) VALUES (2, 10, 101, 1, 4, 100, 0, 700, 2, 0), (2, 10, 102, 1, 4, 101, 0, 700, 2, 3),"
    " (2, 10, 103, 1, 4, 101, 256, 700, 2, 0), (2, 10, 101, 2, 4, 100, 0, 700, 2, 0),"
    " (1, 10, 101, 2, 4, 100, 0, 700, 2, 0), (1, 10, 101, 34, 4, 100, 0, 700, 2, 0),"
    " (4, 10, 101, 2, 4, 100, 0, 700, 2, 0), (4, 10, 101, 34, 4, 100, 0, 700, 2, 0)";

class IndexFileReplaceTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        zk::seams::setWallClock([] { return kNow; });
        sql("INSERT INTO archGroup (id, defaultCopy) VALUES (10, 101);"
            "INSERT INTO archFile (id, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
            " VALUES (12, 2, 10, 700, 1, 800, 5, 2, 1), (13, 2, 10, 700, 2, 801, 5, 2, 1),"
            " (22, 3, 10, 700, 2, 0, 5, 2, 1),"
            " (1, 2, 10, 700, 1, 1000, 1, 1, 1), (2, 2, 10, 700, 2, 1001, 1, 1, 1),"
            " (3, 2, 10, 700, 1, 1500, 2, 2, 1), (4, 2, 10, 700, 2, 1501, 2, 2, 1),"
            " (5, 2, 10, 700, 1, 2000, 3, 1, 1), (6, 2, 10, 700, 2, 2001, 3, 1, 1),"
            " (7, 2, 10, 700, 1, 2500, 4, 2, 1), (8, 2, 10, 700, 2, 2501, 4, 2, 1),"
            " (17, 2, 10, 700, 1, 2600, 8, 1, 1),"
            " (14, 2, 10, 700, 1, 2700, 6, 1, 1), (15, 2, 10, 700, 2, 2700, 6, 1, 1),"
            " (16, 2, 10, 700, 2, 2800, 7, 2, 1),"
            " (18, 2, 10, 700, 1, 2850, 10, 1, 0), (19, 2, 10, 700, 2, 2851, 10, 1, 1),"
            " (20, 2, 10, 700, 2, 1200, 9, 2, 0),"  // an invalid index stays out of every cycle
            " (10, 2, 10, 700, 33, 2900, 9, 0, 1), (9, 2, 10, 700, 33, 3000, 9, 0, 1),"
            " (11, 2, 10, 700, 33, 3500, 9, 0, 0),"
            " (30, 2, 10, 710, 1, 1000, 31, 1, 1), (31, 2, 10, 710, 2, 1001, 31, 1, 1);");
        sql(kStatistics);
    }
    void TearDown() override { zk::seams::resetAll(); }

    int64_t replace(uint64_t appId, int64_t timeStamp) {
        net.clearReplies();
        ZKA_ReplaceIndexFileReq_t request{appId, timeStamp};
        post(0x0D0000D4, request);
        return onlyReply<ZKA_ReplaceIndexFileResp_t>(0x0D0000D5).status;
    }

    // Type, time, job and backup level of every archive file, by id.
    std::string archFiles() {
        return catalog.text(
            "SELECT group_concat(line, ' ') FROM (SELECT id || ':' || fileType || '/' || cTime || '/' || jobId || '/' ||"
            " backupLevel AS line FROM archFile ORDER BY id)");
    }
    long long filesNotOfType(const std::string& ids, int fileType) {
        return catalog.scalar("SELECT count(*) FROM archFile WHERE id IN (" + ids + ") AND fileType <> " +
                              std::to_string(fileType));
    }
    std::string fileTypes(const std::string& ids) {
        return catalog.text("SELECT group_concat(fileType, ',') FROM (SELECT fileType FROM archFile WHERE id IN (" +
                            ids + ") ORDER BY id)");
    }
    // Every job data statistics row (its policy, subclient and deployment
    // last) and archive file copy, in key order.
    std::string statistics() {
        return catalog.text(
            "SELECT group_concat(line, ' ') FROM (SELECT jobId || '/' || archGrpCopyId || '/' || dataType || '/' ||"
            " status || '/' || opType || '/' || disabled || '/' || retentionFlags || '/' || modifiedTime || '/' ||"
            " jobSelectionTime || '/' || auxCopyStatus || '/' || unCompSize || '/' || archGrpId || '/' || appId ||"
            " '/' || quadrelId AS line FROM JMJobDataStats ORDER BY jobId, archGrpCopyId, dataType)");
    }
    std::string copies() {
        return catalog.text(
            "SELECT group_concat(line, ' ') FROM (SELECT archFileId || '/' || archCopyId || '/' || isValid || '/' ||"
            " streamNum || '/' || modifiedTime || '/' || unCompSize AS line FROM archFileCopy"
            " ORDER BY archFileId, archCopyId)");
    }
    std::string everything() { return archFiles() + " | " + statistics() + " | " + copies(); }
};

// Which cycle the time stamp falls in: its index files are replaced and the
// new index takes the time, job and level of the newest of them.
TEST_F(IndexFileReplaceTest, TheCycleAroundTheTimeStampGetsTheNewIndex) {
    const struct {
        int64_t timeStamp;
        const char* replaced;    // the cycle's index files
        const char* newIndex;    // archive file 9 afterwards
        const char* untouched;   // index files of other cycles, still type 2
    } cases[] = {
        {500, "13,22", "9:2/801/5/2", "2,4,6,8,15,16,19"},       // before the first full
        {1600, "2,4", "9:2/1501/2/2", "6,8,13,15,16,19,22"},     // inside a cycle
        {1999, "2,4", "9:2/1501/2/2", "6,8,13,15,16,19,22"},     // just before the next full
        {2000, "6,8", "9:2/2501/4/2", "2,4,13,15,16,19,22"},     // at a full: its own cycle
        {9999, "15,16,19", "9:2/2851/10/1", "2,4,6,8,13,22"},    // after the last full
        {int64_t{1} << 40, "15,16,19", "9:2/2851/10/1", "2,4,6,8,13,22"},  // beyond 32-bit times
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeStamp);
        const std::string before = everything();
        ASSERT_EQ(replace(700, c.timeStamp), 0);
        EXPECT_EQ(filesNotOfType(c.replaced, 34), 0);
        EXPECT_NE(archFiles().find(c.newIndex), std::string::npos) << archFiles();
        EXPECT_EQ(filesNotOfType(c.untouched, 2), 0);
        EXPECT_EQ(fileTypes("10,11,20"), "33,33,2");  // the older and the invalid type-33 files, the invalid index
        // Put the catalogue back for the next case.
        sql("UPDATE archFile SET fileType = 2 WHERE id IN (" + std::string(c.replaced) + ");"
            "UPDATE archFile SET fileType = 33, cTime = 3000, jobId = 9, backupLevel = 0 WHERE id = 9;"
            "DELETE FROM archFileCopy;");
        sql("DELETE FROM JMJobDataStats");
        sql(kStatistics);
        EXPECT_EQ(everything(), before);
    }
}

// The statistics of the cycle's jobs follow: replaced rows of jobs 1 and 2
// become 34 (job 1's older 34 row goes; job 4's, of another cycle, stays), job
// 2 gets index rows for its data on copies 101 (default: 100) and 102 (101),
// not on 103 where its data aged; only copy 102, where the data waits to be
// copied, gets a row for the index.
TEST_F(IndexFileReplaceTest, JobStatisticsAndCopiesFollowTheNewIndex) {
    ASSERT_EQ(replace(700, 1600), 0);
    EXPECT_EQ(statistics(),
              "1/101/34/100/4/0/0/0/0/0/0/10/700/2 "
              "2/101/1/100/4/0/0/0/0/0/0/10/700/2 "
              "2/101/2/100/4/0/0/5000/5000/100/-1/10/700/2 2/101/34/100/4/0/0/0/0/0/0/10/700/2 "
              "2/102/1/101/4/0/3/0/0/0/0/10/700/2 2/102/2/101/4/0/3/5000/5000/101/-1/10/700/2 "
              "2/103/1/101/4/256/0/0/0/0/0/10/700/2 "
              "4/101/2/100/4/0/0/0/0/0/0/10/700/2 4/101/34/100/4/0/0/0/0/0/0/10/700/2");
    EXPECT_EQ(copies(), "9/102/0/1/5000/-1");
}

// Rows that only one condition keeps out of the cycle's statistics: job 1's
// replaced row on copy 103, duplicated only by a type-2 row of deployment 3 and
// one of job 4; job 2's data in deployment 3 (copy 106), in policy 11 and on
// copy 104 (disabled flag 1, which is no aged mark); job 1's data waiting on
// copy 105; the index rows of job 3, whose full ends the cycle, and of job 9,
// the waiting index's own (in the last cycle too, where the type-33 files
// lie). Deployment 3's file 9 is another file; its index 21 of job 2 lies in
// the cycle but adds no second row for job 2 of deployment 2.
TEST_F(IndexFileReplaceTest, OnlyTheCyclesOwnStatisticsFollow) {
    sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, disabled, appId,"
        " quadrelId, retentionFlags) VALUES (1, 10, 103, 34, 4, 100, 0, 700, 2, 0), (1, 10, 103, 2, 4, 100, 0, 700, 3, 0),"
        " (4, 10, 103, 2, 4, 100, 0, 700, 2, 0), (2, 10, 106, 1, 4, 101, 0, 700, 3, 0),"
        " (2, 10, 104, 1, 4, 101, 1, 700, 2, 0), (2, 11, 111, 1, 4, 101, 0, 700, 2, 0),"
        " (1, 10, 105, 1, 4, 101, 0, 700, 2, 0), (3, 10, 101, 2, 4, 100, 0, 700, 2, 0),"
        " (9, 10, 101, 2, 4, 100, 0, 700, 2, 0);"
        "INSERT INTO archFile (id, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (9, 3, 10, 799, 1, 3000, 9, 1, 1), (21, 3, 10, 700, 2, 1400, 2, 2, 1)");
    ASSERT_EQ(replace(700, 1600), 0);
    EXPECT_EQ(statistics(),
              "1/101/34/100/4/0/0/0/0/0/0/10/700/2 "
              "1/103/2/100/4/0/0/0/0/0/0/10/700/3 1/103/34/100/4/0/0/0/0/0/0/10/700/2 "
              "1/105/1/101/4/0/0/0/0/0/0/10/700/2 "
              "2/101/1/100/4/0/0/0/0/0/0/10/700/2 "
              "2/101/2/100/4/0/0/5000/5000/100/-1/10/700/2 2/101/34/100/4/0/0/0/0/0/0/10/700/2 "
              "2/102/1/101/4/0/3/0/0/0/0/10/700/2 2/102/2/101/4/0/3/5000/5000/101/-1/10/700/2 "
              "2/103/1/101/4/256/0/0/0/0/0/10/700/2 "
              "2/104/1/101/4/1/0/0/0/0/0/10/700/2 2/104/2/101/4/1/0/5000/5000/101/-1/10/700/2 "
              "2/106/1/101/4/0/0/0/0/0/0/10/700/3 2/111/1/101/4/0/0/0/0/0/0/11/700/2 "
              "3/101/2/100/4/0/0/0/0/0/0/10/700/2 "
              "4/101/2/100/4/0/0/0/0/0/0/10/700/2 4/101/34/100/4/0/0/0/0/0/0/10/700/2 "
              "4/103/2/100/4/0/0/0/0/0/0/10/700/2 9/101/2/100/4/0/0/0/0/0/0/10/700/2");
    EXPECT_EQ(copies(), "9/102/0/1/5000/-1 9/104/0/1/5000/-1 9/111/0/1/5000/-1");
    EXPECT_EQ(catalog.text("SELECT fileType || '/' || cTime FROM archFile WHERE id = 9 AND quadrelId = 3"), "1/3000");

    sql("UPDATE archFile SET fileType = 33, cTime = 3000, jobId = 9, backupLevel = 0 WHERE id = 9 AND quadrelId = 2");
    ASSERT_EQ(replace(700, 9999), 0);
    EXPECT_EQ(catalog.scalar("SELECT dataType FROM JMJobDataStats WHERE jobId = 9"), 2);
}

// Before the first full the cycle holds one index of job 5 (and one of
// deployment 3), and job 5's data gets the index rows: 100 on the default copy
// of the waiting file's policy, 101 on the others; a policy without a row has
// no default copy, not even copy 1.
TEST_F(IndexFileReplaceTest, TheWaitingFilesPolicyNamesTheDefaultCopy) {
    sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, disabled, appId,"
        " quadrelId, retentionFlags) VALUES (5, 10, 1, 1, 4, 101, 0, 700, 2, 0),"
        " (5, 10, 101, 1, 4, 100, 0, 700, 2, 0)");
    const struct {
        long long policy;       // of the waiting file 9
        const char* indexRows;  // job 5's new rows: copy/status
    } cases[] = {
        {10, "1/101 101/100"},
        {12, "1/101 101/101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        sql("UPDATE archFile SET fileType = 33, cTime = 3000, jobId = 9, backupLevel = 0, archGroupId = " +
            std::to_string(c.policy) + " WHERE id = 9;"
            "UPDATE archFile SET fileType = 2 WHERE id IN (13, 22);"
            "DELETE FROM JMJobDataStats WHERE jobId = 5 AND dataType = 2; DELETE FROM archFileCopy;");
        ASSERT_EQ(replace(700, 500), 0);
        EXPECT_EQ(catalog.text("SELECT group_concat(line, ' ') FROM (SELECT archGrpCopyId || '/' || status AS line"
                               " FROM JMJobDataStats WHERE jobId = 5 AND dataType = 2 ORDER BY archGrpCopyId)"),
                  c.indexRows);
    }
}

// Nothing changes and the answer is 2 when there is nothing to replace, and
// when any step fails: the first failing statement ends the batch and the
// whole transaction is rolled back.
TEST_F(IndexFileReplaceTest, FailuresChangeNothing) {
    const struct {
        const char* name;
        uint64_t appId;
        int64_t timeStamp;
        const char* setUp;  // SQL run first, or ""
        Point fault;
        int faultCode;
        const char* logged;
    } cases[] = {
        {"no type-33 archive file", 710, 1600, "", Point::Register, 0,
         "Archive file for replacing index was not found for appId [710] timeStamp [1600]"},
        {"application id too wide", (1ull << 32) + 700, 1600, "", Point::Register, 0,
         "Archive file for replacing index was not found for appId [4294967996] timeStamp [1600]"},
        {"cycle without an index", 700, 2650, "", Point::Register, 0,
         "the backup cycle around the time stamp has no index archive file to replace"},
        {"the last step fails", 700, 1600, "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (9, 2, 102)",
         Point::Register, 0, "UNIQUE constraint failed"},
        {"transaction not started", 700, 1600, "", Point::Start, 2011, "Error starting transaction: "},
        {"batch not run", 700, 1600, "", Point::Call, 2011, "injected fault in archIndexFileReplace"},
        {"commit fails", 700, 1600, "", Point::Commit, 2011, "Error committing transaction: [2011, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.setUp) sql(c.setUp);
        const std::string before = everything();
        capture.clear();
        if (c.faultCode != 0)
            zk::db::faults::injectNext(c.fault, c.faultCode, c.fault == Point::Call ? "archIndexFileReplace" : "");
        EXPECT_EQ(replace(c.appId, c.timeStamp), 2);
        EXPECT_EQ(everything(), before);
        EXPECT_TRUE(capture.contains(c.logged));
        zk::db::faults::clearAll();
        if (*c.setUp) sql("DELETE FROM archFileCopy");
    }
}

}  // namespace
