// The questions about one job's archive files and about one archive file, on
// a small catalogue: lists, counts, copies with dedup sizes, inline-copy file
// types, copy sizes, the whole row with its application, and the look-up by name.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListQueryArgs.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/afilequeries/JobArchFileRecords.h"
#include "tests/service/common/CommonTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

constexpr uint64_t kTooWide = (1ull << 32) + 7;

// Job 7 of deployment 2 on policy 10: copy 101 (number 1) and the inline copy
// 102 (number 2, flag 1024). Archive files of job 7 by creation time: 1 data
// (1000, on both copies), 3 data but invalid (2000), 2 index (3000), 5 log
// without bytes but with archive-file flag 2 (4000); 4 belongs to job 8.
class JobArchFiles : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, flags) VALUES (101, 10, 1, 'Primary', 0),"
            " (102, 10, 2, 'Inline', 1024);"
            "INSERT INTO APP_Application (id, clientId, appTypeId, subclientName) VALUES (500, 900, 33, 'default');"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId,"
            " backupLevel, isValid) VALUES"
            " (1, 'f1', 2, 10, 0, 500, 1, 1000, 7, 1, 1), (2, 'f2', 2, 10, 0, 500, 2, 3000, 7, 1, 1),"
            " (3, 'f3', 2, 10, 0, 500, 1, 2000, 7, 1, 0), (4, 'f4', 2, 10, 0, 500, 1, 1500, 8, 1, 1),"
            " (5, 'f5', 2, 10, 2, 500, 4, 4000, 7, 1, 1), (6, 'orphan', 2, 10, 0, 999, 1, 5000, 9, 1, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize,"
            " drivePoolId, mediaType, modifiedTime) VALUES"
            " (1, 2, 101, 1, 100, 110, 5, 3, 1111), (1, 2, 102, 1, 100, 110, 6, 4, 1112),"
            " (2, 2, 101, 1, 20, 21, 5, 3, 3333), (3, 2, 101, 0, 30, 31, 5, 3, 2222),"
            " (4, 2, 101, 1, 40, 41, 5, 3, 1555), (5, 2, 101, 1, 0, 0, 5, 3, 4444);"
            "INSERT INTO archFileCopyDedup (archFileId, quadrelId, archCopyId, secondaryObjSize,"
            " secondaryMetaDataSize, primaryMetaDataSize) VALUES (1, 2, 101, 60, 5, 7);");
    }

    // Both counts of a job's archive files: each call's result, then each count (-5 when the call left it).
    using Counts = std::tuple<int, int, int64_t, int64_t>;
    Counts countsOf(uint64_t jobId, uint64_t quadrelId, DBtran* tran = nullptr) {
        GetNumValidAfilesByJobArgs_t validArgs;
        validArgs.jobId = jobId;
        validArgs.quadrelId = quadrelId;
        validArgs.tran = tran;
        GetNumAfilesByJobArgs_t allArgs;
        allArgs.jobId = jobId;
        allArgs.quadrelId = quadrelId;
        allArgs.tran = tran;
        GetNumValidAfilesByJobRet_t valid;
        valid.count = -5;
        GetNumAfilesByJobRet_t all;
        all.count = -5;
        const int validResult = hx.getNumValidAfilesByJob(&validArgs, &valid);
        const int allResult = hx.getNumAfilesByJob(&allArgs, &all);
        return {validResult, allResult, valid.count, all.count};
    }
};

TEST_F(JobArchFiles, ListsTheJobsArchiveFilesNewestFirstAndCountsThem) {
    // Deployment 3's own job 7 has an archive file 1 too.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
        " isValid) VALUES (1, 'd3', 3, 10, 0, 500, 1, 2500, 7, 1, 1)");
    GetAfileListByJobArgsHX_t args;
    args.quadrelId = 2;
    args.jobId = 7;
    GetAfileListByJobRetHX_t ret;
    ret.list.emplace_back();  // the caller's element stays
    ret.list[0].archFileId = 77;
    ASSERT_EQ(hx.getArchFileListByJob(&args, &ret), 0);
    std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>> got;
    for (const auto& el : ret.list) got.emplace_back(el.archFileId, el.cTime, el.isValid, el.name);
    EXPECT_EQ(got,
              (std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>>{
                  {77, 0, 0, ""}, {5, 4000, 1, "f5"}, {2, 3000, 1, "f2"}, {3, 2000, 0, "f3"}, {1, 1000, 1, "f1"}}));
    const ArchFilePruneListEl_t& log = ret.list[1];
    EXPECT_EQ(std::tie(log.archGroupId, log.quadrelId, log.fileType, log.flags, log.appId, log.jobId, log.backupLevel),
              std::make_tuple(10, 2, 4, 2, 500, 7, 1));

    struct Case {
        uint64_t jobId, quadrelId;
        int64_t valid, all;
    };
    for (const Case& c :
         {Case{7, 2, 3, 4}, Case{99, 2, 0, 0}, Case{7, 3, 1, 1}, Case{7, 4, 0, 0}, Case{kTooWide, 2, 0, 0}})
        EXPECT_EQ(countsOf(c.jobId, c.quadrelId), Counts(0, 0, c.valid, c.all)) << c.jobId << " " << c.quadrelId;
}

// A caller inside its transaction sees the archive file it has just added.
TEST_F(JobArchFiles, TheListAndTheCountsReadOnTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(zk::test::execStatement(&tran,
                                      "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType,"
                                      " cTime, jobId, backupLevel, isValid) VALUES (7, 'f7', 2, 10, 0, 500, 1, 6000, 7,"
                                      " 1, 1)",
                                      {}),
              0);
    GetAfileListByJobArgsHX_t listArgs;
    listArgs.quadrelId = 2;
    listArgs.jobId = 7;
    listArgs.tran = &tran;
    GetAfileListByJobRetHX_t list;
    EXPECT_EQ(hx.getArchFileListByJob(&listArgs, &list), 0);
    ASSERT_FALSE(list.list.empty());
    EXPECT_EQ(list.list[0].archFileId, 7);
    EXPECT_EQ(countsOf(7, 2, &tran), Counts(0, 0, 4, 5));
    EXPECT_EQ(tran.rollbackTran(), 0);
}

TEST_F(JobArchFiles, DatabaseErrorsKeepWhatTheCallerHad) {
    GetAfileListByJobArgsHX_t listArgs;
    listArgs.quadrelId = 2;
    listArgs.jobId = 7;
    GetAfileListByJobRetHX_t list;
    list.list.emplace_back();
    injectFetchFault();
    EXPECT_EQ(hx.getArchFileListByJob(&listArgs, &list), 2);
    EXPECT_EQ(list.list.size(), 1u);
    EXPECT_TRUE(capture.contains("Error retrieving archive file list for jobId [7]"));

    GetArchFileCopyByJobArgs_t copyArgs;
    copyArgs.quadrelId = 2;
    copyArgs.jobId = 7;
    GetArchFileCopyByJobRet_t copies;
    copies.list.emplace_back();
    injectFetchFault(2011);
    EXPECT_EQ(hx.getArchFileCopyByJob(&copyArgs, &copies), 2011);  // the database result itself
    EXPECT_EQ(copies.list.size(), 1u);

    GetCopyFileTypeByJobArgs_t typeArgs;
    typeArgs.jobId = 7;
    typeArgs.quadrelId = 2;
    EXPECT_EQ(hx.getCopyFileTypeByJob(&typeArgs, nullptr), 2);
    GetCopyFileTypeByJobRet_t types;
    injectFetchFault();
    EXPECT_EQ(hx.getCopyFileTypeByJob(&typeArgs, &types), 2);
    EXPECT_TRUE(capture.contains("Error getting copyId and fileType for job [7]"));

    // The counts fail without a table to count in.
    sql("DROP TABLE archFile");
    EXPECT_EQ(countsOf(7, 2), Counts(2, 2, -5, -5));
    EXPECT_TRUE(capture.contains("Error getting number of archive files for job [7] quadrelId [2]"));
    EXPECT_TRUE(capture.contains("Error getting number of archive files for jobId [7] quadrelId [2]"));
}

TEST_F(JobArchFiles, CopiesOfValidArchiveFilesOldestFirstWithDedupSizes) {
    // Deployment 3's own job 7 has an archive file 2 too, on copy 101 with dedup sizes.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
        " isValid) VALUES (2, 'd3', 3, 10, 0, 500, 1, 2500, 7, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize) VALUES (2, 3, 101, 1, 50);"
        "INSERT INTO archFileCopyDedup (archFileId, quadrelId, archCopyId, secondaryObjSize, secondaryMetaDataSize,"
        " primaryMetaDataSize) VALUES (2, 3, 101, 8, 1, 1)");
    GetArchFileCopyByJobArgs_t args;
    args.quadrelId = 2;
    args.jobId = 7;
    GetArchFileCopyByJobRet_t ret;
    ASSERT_EQ(hx.getArchFileCopyByJob(&args, &ret), 0);
    ASSERT_EQ(ret.list.size(), 4u);
    // Archive file 1's two copies come first (in either order), then 2, then 5.
    std::sort(ret.list.begin(), ret.list.begin() + 2, [](const auto& a, const auto& b) { return a.copyId < b.copyId; });
    std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t>> got;  // file, copy, physical, dedup
    for (const auto& el : ret.list) got.emplace_back(el.archFileId, el.copyId, el.physicalSize, el.dedupSize);
    EXPECT_EQ(got, (std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t>>{
                       {1, 101, 100, 100 - 60 + 5 + 7}, {1, 102, 100, 100}, {2, 101, 20, 20}, {5, 101, 0, 0}}));
    const ArchFileCopyByJobEl_t& first = ret.list[0];
    EXPECT_EQ(std::tie(first.quadrelId, first.archGroupId, first.drivePoolId, first.mediaType, first.dataType,
                       first.createTime, first.modifiedTime, first.logicalSize),
              std::make_tuple(2, 10, 5, 3, 1, 1000, 1111, 110));

    for (uint64_t job : {99ull, 7 + (1ull << 32)}) {  // a job too wide for its column is never job 7
        GetArchFileCopyByJobRet_t none;
        args.jobId = job;
        EXPECT_EQ(hx.getArchFileCopyByJob(&args, &none), 0);
        EXPECT_TRUE(none.list.empty());
    }
}

TEST_F(JobArchFiles, FileTypesOnCopiesAddTheTypesAnInlineCopyLacks) {
    // Archive files 7 and 9 of job 7 hold types 8 and 32 of policy 20 on its
    // copies 201 and 202, neither of them inline (201 has another flag). File 11
    // of type 64 (flag 1) is empty on copy 201; file 12 of type 128 holds one
    // byte on copy 202. Deployment 3 has a job 7 of its own (archive file 1 of
    // type 16, on copy 101) and a copy of its archive file 1 on copy 102.
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, flags) VALUES (201, 20, 1, 'Other', 1),"
        " (202, 20, 2, 'Other second', 0);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
        " isValid) VALUES (7, 'f7', 2, 20, 0, 500, 8, 6000, 7, 1, 1), (9, 'f9', 2, 20, 0, 500, 32, 6100, 7, 1, 1),"
        " (11, 'f11', 2, 20, 1, 500, 64, 6200, 7, 1, 1), (12, 'f12', 2, 20, 0, 500, 128, 6300, 7, 1, 1),"
        " (1, 'd3', 3, 10, 0, 500, 16, 1000, 7, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize) VALUES"
        " (7, 2, 201, 1, 5), (9, 2, 202, 1, 6), (11, 2, 201, 1, 0), (12, 2, 202, 1, 1), (1, 3, 101, 1, 50),"
        " (1, 3, 102, 1, 50);");
    GetCopyFileTypeByJobArgs_t args;
    args.jobId = 7;
    args.quadrelId = 2;
    GetCopyFileTypeByJobRet_t ret;
    ASSERT_EQ(hx.getCopyFileTypeByJob(&args, &ret), 0);
    std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t, int64_t>> got;
    for (int i = 0; i < ret.count; ++i) {
        const JobCopyFileType_t& e = ret.entries[i];
        got.emplace_back(e.policyId, e.copyId, e.isInlineCopy, e.fileType, e.isValid, e.physicalSize);
    }
    std::sort(got.begin(), got.end());
    // Copy 101: type 1 from files 1 and 3 (sizes summed, the highest validity),
    // type 2, and type 4 kept by its archive-file flag. Inline copy 102 holds
    // type 1 and gets validity 0, size 0 rows for types 2 and 4 of its policy.
    EXPECT_EQ(
        got, (std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t, int64_t>>{{10, 101, 0, 1, 1, 130},
                                                                                            {10, 101, 0, 2, 1, 20},
                                                                                            {10, 101, 0, 4, 1, 0},
                                                                                            {10, 102, 1, 1, 1, 100},
                                                                                            {10, 102, 1, 2, 0, 0},
                                                                                            {10, 102, 1, 4, 0, 0},
                                                                                            {20, 201, 0, 8, 1, 5},
                                                                                            {20, 202, 0, 32, 1, 6},
                                                                                            {20, 202, 0, 128, 1, 1}}));

    for (uint64_t job : {99ull, 7 + (1ull << 32)}) {  // a job too wide for its column is never job 7
        args.jobId = job;
        ret.count = 9;
        EXPECT_EQ(hx.getCopyFileTypeByJob(&args, &ret), 0);
        EXPECT_EQ(ret.count, 0);
    }
}

int tooManyCopyFileTypes(zk::db::ProcCall& call) {
    for (long long i = 0; i <= kMaxJobCopyFileTypes; ++i) call.yield({10LL, 101LL, 0LL, i, 1LL, 5LL});
    return 0;
}

TEST_F(JobArchFiles, MoreFileTypesThanTheResultHoldsFailTheCall) {
    const zk::db::ProcBody original = zk::db::replaceProcedure("archFileTypeOnCopyByJob", &tooManyCopyFileTypes);
    GetCopyFileTypeByJobArgs_t args;
    args.jobId = 7;
    args.quadrelId = 2;
    GetCopyFileTypeByJobRet_t ret;
    EXPECT_EQ(hx.getCopyFileTypeByJob(&args, &ret), 2);
    EXPECT_EQ(ret.count, kMaxJobCopyFileTypes);
    EXPECT_TRUE(capture.contains("Job [7] has more than [128] copy and file type entries"));
    zk::db::replaceProcedure("archFileTypeOnCopyByJob", original);
}

TEST_F(JobArchFiles, CopySizeOfOneArchiveFileCopy) {
    // Deployment 3's own archive file 2 is on copy 102.
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize) VALUES"
        " (2, 3, 102, 1, 50, 51)");
    struct Case {
        uint64_t archFileId, quadrelId, copyId;
        int result;
        int64_t physical, logical;
    };
    for (const Case& c : {Case{1, 2, 102, 0, 100, 110}, Case{2, 2, 102, -1, 0, 0}, Case{kTooWide, 2, 101, -1, 0, 0}}) {
        GetAfileCopySizeArgs_t args;
        args.archFileId = c.archFileId;
        args.quadrelId = c.quadrelId;
        args.archCopyId = c.copyId;
        GetAfileCopySizeRet_t ret;
        ret.physicalSize = ret.logicalSize = 9;
        EXPECT_EQ(hx.getArchFileCopySize(&args, &ret), c.result) << c.archFileId;
        EXPECT_EQ(ret.physicalSize, c.physical) << c.archFileId;
        EXPECT_EQ(ret.logicalSize, c.logical) << c.archFileId;
    }
    EXPECT_FALSE(capture.contains("Error retrieving archFileCopy"));  // a miss is no error
}

TEST_F(JobArchFiles, ArchiveFileRowWithItsApplication) {
    GetArchFileInfoArgs_t args;
    args.archFileId = 1;
    args.quadrelId = 2;
    GetArchFileInfoRet_t ret;
    ASSERT_EQ(hx.getArchFileInfo(&args, &ret), 0);
    EXPECT_STREQ(ret.afile.name, "f1");
    EXPECT_EQ(ret.afile.jobId, 7);
    EXPECT_STREQ(ret.app.subclientName, "default");
    EXPECT_EQ(ret.app.clientId, 900);

    GetArchFileInfoRet_t orphan;  // the application row is gone: 100, archive file still filled
    args.archFileId = 6;
    EXPECT_EQ(hx.getArchFileInfo(&args, &orphan), 100);
    EXPECT_STREQ(orphan.afile.name, "orphan");

    GetArchFileInfoRet_t missing;  // archive file 42 is only deployment 3's
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (42, 'elsewhere', 3, 10, 500, 1, 100, 9, 1, 1)");
    args.archFileId = 42;
    EXPECT_EQ(hx.getArchFileInfo(&args, &missing), 2);
    EXPECT_FALSE(capture.contains("Error retriving"));

    // A failed read is logged: of the archive file, then of its application.
    args.archFileId = 1;
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    EXPECT_EQ(hx.getArchFileInfo(&args, &missing), 2);
    EXPECT_TRUE(capture.contains("Error retriving archFile [1] Quadrel [2]: injected fault at fetch"));
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2011);
    EXPECT_EQ(hx.getArchFileInfo(&args, &missing), 2011);
    EXPECT_TRUE(capture.contains("Error retriving record for Application [500]: injected fault at fetch"));
}

TEST_F(JobArchFiles, ArchiveFileByName) {
    GetArchFileByNameHXArgs_t args;
    args.name = "f1";
    GetArchFileByNameHXRet_t ret;
    ASSERT_EQ(hx.getArchFileByName(&args, &ret), 0);
    EXPECT_EQ(args.copyPrecedence, 0);  // -1 is read as 0, in the caller's record too
    EXPECT_EQ(std::tie(ret.archFileId, ret.quadrelId, ret.archGroupId), std::make_tuple(1, 2, 10));
    EXPECT_EQ(std::tie(ret.appId, ret.appType, ret.createTime, ret.copyId), std::make_tuple(500, 33, 1000, 101));

    struct Case {
        const char* name;
        int64_t copyPrecedence;
        int result;
        const char* line;
    };
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    ArchiveManagerHX::diagnosticLogging = -1;
    for (const Case& c : {Case{"f1", 2, 0, "Found archFileId [1] quadrelId [2] archCopyId [102] for fileName [f1]"},
                          Case{"f1", 3, 1, "No qualified archive file found for fileName [f1]"},
                          // A precedence too wide for its input is never precedence 2.
                          Case{"f1", 2 + (1ll << 32), 1, "No qualified archive file found for fileName [f1]"},
                          Case{"nosuch", 0, 49, "Archive file name [nosuch] was not found in database."}}) {
        GetArchFileByNameHXArgs_t byName;
        byName.name = c.name;
        byName.copyPrecedence = c.copyPrecedence;
        GetArchFileByNameHXRet_t found;
        EXPECT_EQ(hx.getArchFileByName(&byName, &found), c.result) << c.name;
        EXPECT_TRUE(capture.contains(c.line)) << c.name;
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileByName");
    GetArchFileByNameHXArgs_t unread;
    unread.name = "f1";
    unread.copyPrecedence = 2;
    GetArchFileByNameHXRet_t none;
    EXPECT_EQ(hx.getArchFileByName(&unread, &none), 2);
}

TEST_F(JobArchFiles, ArchiveFileByNameTakesTheDeploymentsAgedDataOptionWhenNotGiven) {
    sql("UPDATE archFileCopy SET flags = 256 WHERE archFileId = 1 AND archCopyId = 101");  // aged
    struct Case {
        const char* option;
        int32_t includeAged;
        int result;
    };
    for (const Case& c : {Case{"1", -1, 0}, Case{"0", -1, 1}, Case{"0", 1, 0}, Case{"1", 0, 1}}) {
        ZKGlobalParam::set("ShowAgedDataOption", c.option);
        GetArchFileByNameHXArgs_t args;
        args.name = "f1";
        args.copyPrecedence = 1;
        args.includeAgedData = c.includeAged;
        GetArchFileByNameHXRet_t ret;
        EXPECT_EQ(hx.getArchFileByName(&args, &ret), c.result) << c.option << " " << c.includeAged;
    }
}

}  // namespace
