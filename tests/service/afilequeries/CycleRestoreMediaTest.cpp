// The media of a restore to a point in time (the full backup cycle up to the
// job that anchors it) and of a log restore's range of log archive files.
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/service/afilequeries/RestoreMediaKit.h"

namespace {

using afilequeriestest::RestoreMediaTest;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

constexpr uint64_t kNewest = 0x7FFFFFFF;
constexpr uint64_t kCallerFlag = 0x40;

// Backup set 1: subclient 500 (type 4, anchored by its backup jobs) with the
// cycles F1 (job 1) I1 (job 2) | F2 (job 3) I2 (job 4), and subclient 501
// (type 4) without jobs. Backup set 5: subclient 510 (type 6, anchored by its
// index files) with F1 (job 11) I1 (job 12).
class CycleMediaTest : public RestoreMediaTest {
protected:
    void SetUp() override {
        RestoreMediaTest::SetUp();
        subclient(500, 4, 1, "sub-a");
        subclient(501, 4, 1, "sub-b");
        subclient(510, 6, 5, "notes");
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate, servEndDate) VALUES"
            " (1, 2, 500, 1, 900, 1100), (2, 2, 500, 2, 1900, 2100), (3, 2, 500, 1, 2900, 3100),"
            " (4, 2, 500, 2, 3900, 4100), (11, 2, 510, 1, 900, 1100), (12, 2, 510, 2, 1900, 2100)");
        file(1, 500, 1, 1, 1000, {{1001, 11, 0, 100}});
        file(2, 500, 2, 1, 2000, {{1002, 12, 0, 100}});
        file(3, 500, 2, 1, 2001, {{1003, 11, 0, 100}});  // the medium of job 1 again
        file(4, 500, 3, 1, 3000, {{1004, 13, 0, 100}});
        file(5, 500, 4, 1, 4000, {{1005, 12, 0, 100}});
        file(6, 500, 4, 1, 4001, {{1006, 11, 0, 100}});  // I2 reaches back to job 1's medium, after file 5's
        file(21, 510, 11, 1, 1000, {{1021, 11, 0, 100}});
        file(22, 510, 11, 2, 1001, {{1022, 11, 100, 10}});
        file(23, 510, 12, 1, 2000, {{1023, 13, 0, 100}});
        file(24, 510, 12, 2, 2001, {{1024, 13, 100, 10}});
    }

    int appRestore(uint64_t appType, uint64_t appId, uint64_t time, std::vector<TMediaInfo>& list) {
        uint64_t oldestJobId = 99;
        const int result = hx.getMediaListForAppIdRestore(0, 0, appType, appId, time, &oldestJobId, &list, kCallerFlag);
        EXPECT_EQ(oldestJobId, 0u);
        return result;
    }
};

TEST_F(CycleMediaTest, AppRestoreWalksTheCycleUpToTheAnchorJob) {
    // Deployment 3's own job 1 wrote file 7 on medium 3: no file of deployment 2's job 1.
    sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
        " (7, 3, 'd3', 10, 500, 1, 1000, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (7, 3, 101, 1);"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1007, 3, 13);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, logicalOffset,"
        " logicalSize, chunkQuadrelId) VALUES (1007, 7, 3, 101, 1, 0, 100, 3)");
    struct Case {
        const char* what;
        uint64_t appType, appId, time;
        std::vector<uint64_t> media;
    };
    const Case cases[] = {
        {"after I1: F1 and I1, a medium used twice once", 4, 500, 2500, {1, 2}},
        {"after F1: the walk stops at F1", 4, 500, 1500, {1}},
        {"the newest: F2 and I2, each job's files in id order", 4, 500, kNewest, {3, 2, 1}},
        {"no job ended before the time", 4, 500, 1000, {}},
        {"I1's job ended at the very time", 4, 500, 2100, {1, 2}},
        {"a subclient without jobs, beside one with", 4, 501, kNewest, {}},
        {"index anchored, after F1", 6, 510, 1500, {1}},
        {"a type not named is index anchored", 5, 510, kNewest, {1, 3}},
        {"no index file before the time", 6, 510, 1000, {}},
        {"no index file at all", 6, 501, kNewest, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TMediaInfo> list;
        EXPECT_EQ(appRestore(c.appType, c.appId, c.time, list), static_cast<int>(c.media.size()));
        EXPECT_EQ(mediaIds(list), c.media);
        for (const TMediaInfo& entry : list) EXPECT_EQ(entry.flags & kCallerFlag, kCallerFlag);
    }
    for (uint64_t appType : {2, 3, 4, 16, 22, 23, 70, 80, 81}) {
        std::vector<TMediaInfo> list;
        EXPECT_EQ(appRestore(appType, 500, kNewest, list), 3) << "job anchored type " << appType;
        EXPECT_EQ(mediaIds(list), (std::vector<uint64_t>{3, 2, 1})) << "job anchored type " << appType;
    }
    EXPECT_TRUE(capture.contains("No qualified index archive file found for appId [501], beforetime [2147483647] and "
                                 "copy [0]."));
    EXPECT_TRUE(capture.contains("No qualified index archive file found for appId [510], beforetime [1000] and copy "
                                 "[0]."));
    EXPECT_TRUE(capture.contains("No media to predict for this appId."));

    // Before a time, a subclient without any index file is told so once, by the newest look-up.
    capture.clear();
    std::vector<TMediaInfo> list;
    EXPECT_EQ(appRestore(6, 501, 1500, list), 0);
    EXPECT_TRUE(capture.contains("No qualified index archive file found for appId [501], beforetime [2147483647] and "
                                 "copy [0]."));
    EXPECT_FALSE(capture.contains("beforetime [1500]"));
    EXPECT_TRUE(capture.contains("No media to predict for this appId."));
}

// A medium listed for the subclient is not listed again for a copy of another policy.
TEST_F(CycleMediaTest, AMediumListedForTheSubclientIsNotListedAgainForAnotherPolicy) {
    sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (20, 'SP-B', 201);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (201, 20, 1, 'Primary B');"
        "UPDATE archFileCopy SET archCopyId = 201 WHERE archFileId = 3;"
        "UPDATE archChunkMapping SET archCopyId = 201 WHERE archFileId = 3");
    std::vector<TMediaInfo> list;
    EXPECT_EQ(appRestore(4, 500, 2500, list), 2);
    EXPECT_EQ(mediaIds(list), (std::vector<uint64_t>{1, 2}));
}

TEST_F(CycleMediaTest, AppRestoreFailures) {
    struct Case {
        const char* what;
        const char* object;  // the procedure that fails
        const char* line;
    };
    const Case cases[] = {
        {"the cycle", "archFullCycleByJob", "AppId [500] copyPrec [0]: Failed to retrieve cycles."},
        {"the media", "getMediaListByAfileOffset", "ArchFile [1] copyPrec [0]: Failed to retrieve media list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture.clear();
        injectNext(Point::Call, 2011, c.object);
        std::vector<TMediaInfo> list;
        EXPECT_EQ(appRestore(4, 500, 2500, list), -1);
        EXPECT_TRUE(capture.contains(c.line));
    }
    std::vector<TMediaInfo> list;
    EXPECT_EQ(hx.getMediaListForAppIdRestore(0, 0, 4, 500, 2500, nullptr, &list, 0), -1);
    EXPECT_TRUE(capture.contains("Input pointer *pMediaList or *oldestJobId is NULL"));
    // The walk of the first job's archive files fails (the sixth read: after the anchor and the cycle).
    zk::db::faults::injectAfter(Point::Fetch, 5, 2011);
    EXPECT_EQ(appRestore(4, 500, 2500, list), -1);
    zk::db::faults::clearAll();
    EXPECT_TRUE(capture.contains("AppId [500] copyPrec [0]: Failed to retrieve archive files."));

    // A failed anchor look-up gives its own database code: the index anchor's
    // first look-up (before a point in the past) and its only one (the newest).
    for (uint64_t time : {uint64_t{1500}, kNewest}) {
        SCOPED_TRACE(time);
        injectNext(Point::Call, 2011, "archFileByTime");
        EXPECT_EQ(appRestore(6, 510, time, list), 2011);
        EXPECT_TRUE(list.empty());
    }
    sql("DROP TABLE JMBkpStats");
    EXPECT_GT(appRestore(4, 500, 2500, list), 2000);
    EXPECT_TRUE(list.empty());
}

TEST_F(CycleMediaTest, RestoreSumsItsSubclientsAndFailsOnAFailedAnchor) {
    uint64_t oldestJobId = 99;
    std::vector<TMediaInfo> list;
    // Null: the backup set's subclients (500 and 501, without jobs).
    EXPECT_EQ(hx.getMediaListForRestore(0, 0, 4, 1, nullptr, 2500, &oldestJobId, &list, 0), 2);
    EXPECT_EQ(mediaIds(list), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(oldestJobId, 0u);

    std::vector<uint64_t> none;
    EXPECT_EQ(hx.getMediaListForRestore(0, 0, 4, 1, &none, 2500, &oldestJobId, &list, 0), 0);

    // The media already listed count no more.
    std::vector<uint64_t> apps{500};
    EXPECT_EQ(hx.getMediaListForRestore(0, 0, 4, 1, &apps, kNewest, &oldestJobId, &list, 0), 1);
    EXPECT_EQ(mediaIds(list), (std::vector<uint64_t>{1, 2, 3}));

    // A failed anchor look-up's code is no count of media.
    sql("DROP TABLE JMBkpStats");
    EXPECT_EQ(hx.getMediaListForRestore(0, 0, 4, 1, &apps, 2500, &oldestJobId, &list, 0), -1);
    EXPECT_TRUE(capture.contains("AppId [500] copyPrec [0]: Failed to retrieve media list."));
    EXPECT_EQ(hx.getMediaListForRestore(0, 0, 4, 1, &apps, 2500, nullptr, &list, 0), -1);

    // The backup set's subclients cannot be read.
    sql("DROP TABLE APP_Application");
    EXPECT_EQ(hx.getMediaListForRestore(0, 3, 4, 1, nullptr, 2500, &oldestJobId, &list, 0), -1);
    EXPECT_TRUE(capture.contains("BackupSetId [1] copyPrec [3]: Failed to get subclient list."));
}

// Backup set 1 (type 4) keeps log files of type 4; backup set 7 (type 59)
// only those of its transaction-log subclient; backup set 8 (type 77) those
// of every subclient, of type 1.
class LogMediaTest : public RestoreMediaTest {
protected:
    void SetUp() override {
        RestoreMediaTest::SetUp();
        subclient(500, 4, 1, "sub-a");
        subclient(501, 4, 1, "sub-b");
        subclient(520, 59, 7, "Transaction Logs");
        subclient(521, 59, 7, "other");
        subclient(530, 77, 8, "one");
        subclient(531, 77, 8, "two");
        file(30, 500, 6, 4, 1500, {{1030, 13, 0, 100}});
        file(31, 501, 6, 4, 2500, {{1031, 12, 0, 100}});
        file(32, 500, 7, 4, 3500, {{1032, 11, 0, 100}});
        file(33, 500, 8, 1, 2000, {{1033, 11, 0, 100}});  // no log file
        file(34, 500, 9, 1, 2500, {{1034, 11, 0, 100}});  // job 9 starts the range at 2500
        file(40, 520, 10, 1, 1000, {{1040, 11, 0, 100}});
        file(41, 521, 10, 1, 1000, {{1041, 12, 0, 100}});
        file(42, 530, 10, 1, 1000, {{1042, 11, 0, 100}});
        file(43, 531, 10, 1, 1000, {{1043, 13, 0, 100}});
    }
};

TEST_F(LogMediaTest, LogRangesTakeTheLogFilesFromTheJobToTheEndTime) {
    // Deployment 3's own job 9 began earlier: it moves no start of deployment 2's range.
    sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
        " (50, 3, 'd3', 10, 500, 1, 1000, 9, 1)");
    file(35, 500, 9, 1, 3200, {{1035, 11, 0, 100}});  // job 9's later file: the range starts at its first
    // Sub-b's file 36 on medium 1 was made before its file 31 on medium 2: by
    // the table's order (id) the range comes after it, but a job named keeps
    // its look-up's order, by creation time, for the range too.
    file(36, 501, 11, 4, 2000, {{1036, 11, 0, 100}});
    file(44, 531, 13, 1, 0, {{1044, 12, 0, 100}});  // the catalogue holds its creation time as 0
    // Copies numbered 1000 and 1001 of a later log file.
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (103, 10, 1000, 'C1000'),"
        " (104, 10, 1001, 'C1001')");
    file(37, 500, 12, 4, 3600, {{1037, 12, 0, 100, 103}, {1038, 13, 0, 100, 104}});
    struct Case {
        const char* what;
        uint64_t precedence, appType, backupSet, endTime, jobId;
        std::vector<uint64_t> media;
    };
    const Case cases[] = {
        {"oldest available", 0, 4, 1, 3000, 0, {3, 2, 1}},
        {"oldest available up to a file made at the end time", 0, 4, 1, 2500, 0, {3, 2, 1}},
        {"from the job's first file, both ends included", 0, 4, 1, 3500, 9, {1, 2}},
        {"a job without files starts at the oldest", 0, 4, 1, 3000, 999, {3, 1, 2}},
        {"transaction-log subclient only", 0, 59, 7, 3000, 0, {1}},
        {"every subclient, from a file made at 0", 0, 77, 8, 3000, 0, {1, 3, 2}},
        {"the highest precedence", 1000, 4, 1, 4000, 0, {2}},
        {"precedence above 1000", 1001, 4, 1, 4000, 0, {}},
        {"a type without log files", 0, 5, 1, 3000, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TMediaInfo> list;
        EXPECT_EQ(hx.getMediaListForLogRestore(2, c.precedence, c.appType, c.backupSet, c.endTime, c.jobId, &list,
                                               kCallerFlag),
                  static_cast<int>(c.media.size()));
        EXPECT_EQ(mediaIds(list), c.media);
    }
    EXPECT_TRUE(capture.contains("BackupSetId [1] Job [999]: Failed to retrieve archive files."));
}

// Each application type of the log table: a backup set of two subclients,
// the transaction-log one with a log file of type 4 on medium 1 and one of
// type 1 on medium 2, the other with one of each on medium 3.
TEST_F(LogMediaTest, EachApplicationTypeTakesItsLogFileTypeFromItsSubclients) {
    struct Case {
        uint64_t appType;
        std::vector<uint64_t> media;
    };
    const std::vector<uint64_t> type4All{1, 3}, type1LogsOnly{2}, type1All{2, 3};
    const Case cases[] = {
        {2, type4All},      {3, type4All},       {4, type4All},       {16, type4All}, {22, type4All},
        {23, type4All},     {70, type4All},      {80, type4All},      {81, type4All}, {6, type1LogsOnly},
        {51, type1LogsOnly}, {59, type1LogsOnly}, {77, type1All},
    };
    for (const Case& c : cases) {
        const int type = static_cast<int>(c.appType), backupSet = 100 + type, logs = 1000 + 2 * type,
                  other = logs + 1, fileId = 2000 + 4 * type;
        subclient(logs, type, backupSet, "Transaction Logs");
        subclient(other, type, backupSet, "other");
        file(fileId, logs, 20, 4, 1000, {{fileId, 11, 0, 100}});
        file(fileId + 1, logs, 20, 1, 1000, {{fileId + 1, 12, 0, 100}});
        file(fileId + 2, other, 20, 4, 1000, {{fileId + 2, 13, 0, 100}});
        file(fileId + 3, other, 20, 1, 1000, {{fileId + 3, 13, 0, 100}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appType);
        std::vector<TMediaInfo> list;
        EXPECT_EQ(hx.getMediaListForLogRestore(2, 0, c.appType, 100 + c.appType, 3000, 0, &list, kCallerFlag),
                  static_cast<int>(c.media.size()));
        EXPECT_EQ(mediaIds(list), c.media);
        for (const TMediaInfo& entry : list) EXPECT_EQ(entry.flags & kCallerFlag, kCallerFlag);
    }
}

TEST_F(LogMediaTest, LogRangeFailures) {
    struct Case {
        const char* what;
        const char* line;
        const char* breakage;
    };
    const Case cases[] = {
        {"media", "ArchFile [30] copyPrec [0]: Failed to retrieve media list.", nullptr},
        {"log files", "BackupSetId [1] copyPrec [0]: Failed to retrieve archive files.", "DROP TABLE archFile"},
        {"subclients", "BackupSetId [1] copyPrec [0]: Failed to get subclient list.", "DROP TABLE APP_Application"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.breakage)
            sql(c.breakage);
        else
            injectNext(Point::Call, 2011, "getMediaListByAfileOffset");
        std::vector<TMediaInfo> list;
        EXPECT_EQ(hx.getMediaListForLogRestore(2, 0, 4, 1, 3000, 0, &list, 0), -1);
        EXPECT_TRUE(capture.contains(c.line));
    }
    EXPECT_EQ(hx.getMediaListForLogRestore(2, 0, 4, 1, 3000, 0, nullptr, 0), -1);
    EXPECT_TRUE(capture.contains("Input pointer *pMediaList is NULL"));
}

}  // namespace
