// The system-state archive-file list: the choice of the newest job and its
// copy, and the archive files that never qualify.
#include <string>
#include <vector>

#include "platform/settings/ZKGlobalParam.h"
#include "service/afilequeries/SystemStateAfilesMsgs.h"
#include "tests/service/afilequeries/ByTimeFixture.h"

namespace {

constexpr int kExcludeAged = 0x8;
constexpr int kIncludeAged = 0x18;

// Backup set 1 holds subclients 500, 501 and 502. Jobs, by their files' times:
// job 1 (500) files 1 and 2 on copies 1 and 2; job 2 (501, status 3) files 3
// and 4 on the default copy; job 3 (502, status 14) file 5 and one named
// "N/A" on copy 2 only; job 4 (500) failed; job 5 (500) on an aged copy only;
// job 6 (501) files of level 512, of no data on the copy and "Not Named";
// job 7 (502) on the transitive copy only. Newer still and never qualifying:
// file 13 of deployment 2's job 8, a job only deployment 3 ran; file 14, not
// valid, of job 9 (500); file 15 of job 10 (500), whose only copy row is
// deployment 3's; file 16 of job 11 (500), on an invalid copy; file 18 of job
// 12 of subclient 503, of backup set 2. Deployment 3 ran a job 1 of its own
// too, with an older file 17 on copy 101. Job 6 also has a file of no name
// (19); the oldest job, 13 (502), has file 21 of one byte on copy 1, whose
// flag 1 is no aged mark.
class SystemStateAfilesTest : public afilequeriestest::ByTimeTest {
protected:
    void SetUp() override {
        ByTimeTest::SetUp();
        job(1, 500, 1);
        job(2, 501, 3);
        job(3, 502, 14);
        job(4, 500, 2);
        job(5, 500, 1);
        job(6, 501, 1);
        job(7, 502, 1);
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, status) VALUES (8, 3, 500, 1)");
        job(9, 500, 1);
        job(10, 500, 1);
        job(11, 500, 1);
        job(12, 503, 1);
        job(13, 502, 1);
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
            " (503, 900, 33, 7, 2, 'fourth');"
            "INSERT INTO JMBkpStats (jobId, quadrelId, appId, status) VALUES (1, 3, 500, 1);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
            " isValid) VALUES (17, 'afile', 3, 10, 500, 1, 90, 1, 1, 1)");
        afile({.id = 1, .appId = 500, .fileType = 1, .cTime = 100, .jobId = 1, .backupLevel = 1});
        afile({.id = 2, .appId = 500, .fileType = 2, .cTime = 110, .jobId = 1, .backupLevel = 1});
        afile({.id = 3, .appId = 501, .fileType = 1, .cTime = 200, .jobId = 2, .backupLevel = 2});
        afile({.id = 4, .appId = 501, .fileType = 2, .cTime = 210, .jobId = 2, .backupLevel = 2});
        afile({.id = 5, .appId = 502, .fileType = 1, .cTime = 300, .jobId = 3, .backupLevel = 1});
        afile({.id = 6, .appId = 502, .fileType = 1, .cTime = 300, .jobId = 3, .backupLevel = 1, .name = "N/A"});
        afile({.id = 7, .appId = 500, .fileType = 1, .cTime = 400, .jobId = 4, .backupLevel = 2});
        afile({.id = 8, .appId = 500, .fileType = 1, .cTime = 500, .jobId = 5, .backupLevel = 2});
        afile({.id = 9, .appId = 501, .fileType = 1, .cTime = 600, .jobId = 6, .backupLevel = 512});
        afile({.id = 10, .appId = 501, .fileType = 1, .cTime = 600, .jobId = 6, .backupLevel = 2});
        afile({.id = 11, .appId = 501, .fileType = 1, .cTime = 600, .jobId = 6, .backupLevel = 2,
               .name = "Not Named"});
        afile({.id = 12, .appId = 502, .fileType = 1, .cTime = 700, .jobId = 7, .backupLevel = 2});
        afile({.id = 13, .appId = 500, .fileType = 1, .cTime = 800, .jobId = 8, .backupLevel = 2});
        afile({.id = 14, .appId = 500, .fileType = 1, .cTime = 900, .jobId = 9, .backupLevel = 2, .isValid = 0});
        afile({.id = 15, .appId = 500, .fileType = 1, .cTime = 1000, .jobId = 10, .backupLevel = 2});
        afile({.id = 16, .appId = 500, .fileType = 1, .cTime = 1100, .jobId = 11, .backupLevel = 2});
        afile({.id = 18, .appId = 503, .fileType = 1, .cTime = 1200, .jobId = 12, .backupLevel = 2});
        afile({.id = 19, .appId = 501, .fileType = 1, .cTime = 600, .jobId = 6, .backupLevel = 2, .name = ""});
        afile({.id = 21, .appId = 502, .fileType = 1, .cTime = 55, .jobId = 13, .backupLevel = 1});
        for (int id : {1, 2}) {
            copy(id, 101);
            copy(id, 102);
        }
        for (int id : {3, 4, 7, 9, 11, 13, 14}) copy(id, 101);
        for (int id : {5, 6}) copy(id, 102);
        copy(8, 101, 0x100);
        copy(10, 101, 0, 0);
        copy(12, 103);
        sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid, physicalSize) VALUES"
            " (15, 3, 101, 0, 1, 10), (16, 2, 101, 0, 0, 10), (17, 3, 101, 0, 1, 10)");
        copy(18, 101);
        copy(19, 101);
        copy(21, 101, 1, 1);
    }

    void job(int jobId, int appId, int status) {
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, status) VALUES (" + std::to_string(jobId) + ", 2, " +
            std::to_string(appId) + ", " + std::to_string(status) + ")");
    }
};

TEST_F(SystemStateAfilesTest, NewestJobOnTheChosenCopy) {
    struct Case {
        const char* what;
        int appId, beforeDate, copyPrecedence, flags;
        std::vector<int> afiles;
        int copyId;
    };
    const Case cases[] = {
        {"the backup set's newest on a copy that is not transitive", 0, 0, 0, kExcludeAged, {5}, 102},
        {"aged data included", 0, 0, 0, kIncludeAged, {8}, 101},
        {"the policy's default copy", 0, 0, -1, kExcludeAged, {4, 3}, 101},
        {"a precedence below -1 counts as any copy", 0, 0, -7, kExcludeAged, {5}, 102},
        {"equal times: the lower precedence", 500, 0, 0, kExcludeAged, {2, 1}, 101},
        {"the copy of a precedence", 500, 0, 2, kExcludeAged, {2, 1}, 102},
        {"a time limit", 0, 250, 0, kExcludeAged, {4, 3}, 101},
        {"a time limit at a file's time", 0, 210, 0, kExcludeAged, {4, 3}, 101},
        {"nothing before the time", 0, 50, 0, kExcludeAged, {}, 0},
        {"a file of one byte, its copy flag 1 no aged mark", 0, 60, 0, kExcludeAged, {21}, 101},
        {"a transitive copy is never chosen", 502, 0, 0, kExcludeAged, {5}, 102},
        {"files that never qualify", 501, 0, 0, kIncludeAged, {4, 3}, 101},
    };
    for (const Case& c : cases) {
        ListSystemStateAfilesHXArgs_t args;
        args.appId = c.appId;
        args.backupsetId = 1;
        args.beforeDate = c.beforeDate;
        args.copyPrecedence = c.copyPrecedence;
        args.flags = c.flags;
        ListSystemStateAfilesHXRet_t ret;
        ret.afiles.resize(2);  // cleared first
        capture.clear();
        EXPECT_EQ(hx.listSystemStateAfiles(&args, &ret), 0) << c.what;
        std::vector<int> ids;
        for (const ArchFileForSystemState_t& row : ret.afiles) {
            ids.push_back(row.afileId);
            EXPECT_EQ(row.copyId, c.copyId) << c.what;
        }
        EXPECT_EQ(ids, c.afiles) << c.what;
        EXPECT_EQ(args.beforeDate, c.beforeDate == 0 ? 0x7FFFFFFF : c.beforeDate) << c.what;
        EXPECT_EQ(args.copyPrecedence, c.copyPrecedence < -1 ? 0 : c.copyPrecedence) << c.what;
        EXPECT_EQ(capture.contains("No qualified archive file was found"), c.afiles.empty()) << c.what;
    }

    ListSystemStateAfilesHXArgs_t args;
    args.appId = 500;
    ListSystemStateAfilesHXRet_t ret;
    ASSERT_EQ(hx.listSystemStateAfiles(&args, &ret), 0);
    ASSERT_EQ(ret.afiles.size(), 2u);
    const ArchFileForSystemState_t& newest = ret.afiles[0];
    EXPECT_EQ(std::vector<long long>({newest.quadrelId, newest.appId, newest.afileType, newest.createTime,
                                      newest.backupLevel, newest.physicalSize, newest.agroupId}),
              std::vector<long long>({2, 500, 2, 110, 1, 10, 10}));
    EXPECT_EQ(std::string(newest.afileName), "afile");
}

TEST_F(SystemStateAfilesTest, AgedDataFollowsTheFlagsElseTheDeploymentOption) {
    ZKGlobalParam::set("ShowAgedDataOption", "1");
    const struct {
        int flags;
        int afile;
    } cases[] = {{0, 8}, {kExcludeAged, 5}, {kIncludeAged, 8}};
    for (const auto& c : cases) {
        ListSystemStateAfilesHXArgs_t args;
        args.backupsetId = 1;
        args.flags = c.flags;
        ListSystemStateAfilesHXRet_t ret;
        ASSERT_EQ(hx.listSystemStateAfiles(&args, &ret), 0) << c.flags;
        ASSERT_FALSE(ret.afiles.empty()) << c.flags;
        EXPECT_EQ(ret.afiles[0].afileId, c.afile) << c.flags;
    }
}

TEST_F(SystemStateAfilesTest, FetchErrorPartWayKeepsTheRowsBeforeIt) {
    ListSystemStateAfilesHXArgs_t args;
    args.appId = 500;
    args.flags = kExcludeAged;
    ListSystemStateAfilesHXRet_t ret;
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2011);
    EXPECT_EQ(hx.listSystemStateAfiles(&args, &ret), 2);
    ASSERT_EQ(ret.afiles.size(), 1u);
    EXPECT_EQ(ret.afiles[0].afileId, 2);
    EXPECT_TRUE(capture.contains("appId [500] backupsetId [0] beforeDate [2147483647] copyPrecedence [0] "
                                 "includeAgedData [0]: "));
}

}  // namespace
