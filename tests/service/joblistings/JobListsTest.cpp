// The archive files of a job, of a job list with their version marks, and of
// every instance of a job, served through post.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/service/joblistings/JobListingsKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using namespace joblistingstest;

constexpr uint64_t kForJob = 0x0D000131;
constexpr uint64_t kForJobList = 0x0D000175;
constexpr uint64_t kForInstance = 0x0D0001A2;

struct JobListing {
    uint32_t status = 99, zero = 99, count = 99;
    std::vector<JobEntry> entries;
};

JobListing readJobListing(const ZKA_GetArchFileListForJobResp_t& r) {
    return {r.status, r.zero, r.count, jobEntries(r.entries, r.count)};
}

class JobLists : public JobListingsTest {
protected:
    JobListing forJob(uint64_t jobId, std::vector<uint32_t> types, uint64_t options = 0) {
        ZKA_GetArchFileListForJobReq_t req{2, jobId, static_cast<uint32_t>(types.size()), types.data(), options};
        return ask<ZKA_GetArchFileListForJobResp_t>(kForJob, req, &readJobListing);
    }

    JobListing forJobList(std::vector<int64_t> jobs, std::vector<uint32_t> types, uint64_t options = 0) {
        ZKA_GetArchFileListForJobListReq_t req{
            2, static_cast<uint32_t>(jobs.size()), jobs.data(), static_cast<uint32_t>(types.size()), types.data(),
            options};
        return ask<ZKA_GetArchFileListForJobListResp_t>(kForJobList, req, &readJobListing);
    }

    // Installs on the central server (client 1, platform type 1) of releases
    // 11 (at 100 s), 13 (at 1000 s) and 14; an earlier install of 13 for an
    // application type left out, and one on another client.
    void recordUpgrades() {
        sql("INSERT INTO APP_Platform (clientId, platformType) VALUES (1, 1), (2, 2);"
            "INSERT INTO simAllNimbraRel (id, \"release\") VALUES (11, 'R11'), (13, 'R13'), (14, 'R14');"
            "INSERT INTO LicUsageHistory (CId, ReleaseId, appType, optype, Build, createTimeUTC) VALUES"
            " (1, 11, 1, 'Install', 'b1', '1970-01-01 00:01:40'), (1, 13, 1, 'Install', 'b2', '1970-01-01 00:16:40'),"
            " (1, 13, 1, 'Install', 'b3', '1970-01-01 00:20:00'), (1, 14, 1, 'Install', 'b4', '1970-01-02 00:00:00'),"
            " (1, 13, 71, 'Install', 'b0', '1970-01-01 00:00:10'), (2, 13, 1, 'Install', 'b0', '1970-01-01 00:00:10'),"
            " (1, 12, 1, 'Upgrade', 'b0', '1970-01-01 00:00:10'), (1, 13, 1, 'Upgrade', 'b0', '1970-01-01 00:00:20'),"
            " (1, 13, 10, 'Install', 'b0', '1970-01-01 00:00:30'), (1, 13, 26, 'Install', 'b0', '1970-01-01 00:00:40')");
    }
};

// Deployment 3's twins change nothing: its file 6 of job 7, the bytes of its
// file 3 on copy 101, its chunk 51 (written at 1900) and a chunk (53, written
// at 2500) of its file 1.
TEST_F(JobLists, AJobsArchiveFilesOfTheAskedTypesInTheProceduresOrder) {
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
        " isValid, contentIndexTime) VALUES (6, 'q6', 3, 10, 0, 500, 1, 1600, 7, 1, 1, 0);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, drivePoolId) VALUES"
        " (3, 3, 101, 1, 40, 5), (6, 3, 101, 1, 40, 5);"
        "INSERT INTO archChunk (id, quadrelId, volumeId, writeTime) VALUES (51, 3, 7, 1900), (53, 2, 7, 2500);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
        " jobId) VALUES (53, 1, 3, 101, 1, 2, 7)");
    const struct {
        const char* what;
        uint64_t jobId;
        std::vector<uint32_t> types;
        uint64_t options;
        uint32_t status;
        std::vector<uint64_t> ids;
    } cases[] = {
        {"every type", 7, {}, 0, 0, {1, 2, 3}},
        {"types 1 and 5", 7, {1, 5}, 0, 0, {1, 3}},
        {"option 1 drops a file without bytes on any copy", 7, {}, 1, 0, {1, 2}},
        {"a job without archive files", 99, {1, 5}, 0, 1, {}},
        {"a job too wide for its column, never job 7", 7 + (1ull << 32), {}, 0, 1, {}},
    };
    for (const auto& c : cases) {
        net.clearReplies();
        const JobListing got = forJob(c.jobId, c.types, c.options);
        EXPECT_EQ(got.status, c.status) << c.what;
        EXPECT_EQ(got.zero, 0u) << c.what;
        EXPECT_EQ(got.count, c.ids.size()) << c.what;
        EXPECT_EQ(archFileIds(got.entries), c.ids) << c.what;
    }
    EXPECT_TRUE(capture.contains(
        "No qualified archive file found for QDID [2] jobId [99] filetypes [1, 5] options [0]."));

    net.clearReplies();
    const JobEntry first = forJob(7, {1}).entries.at(0);
    EXPECT_EQ(first.quadrelId, 2u);
    EXPECT_EQ(first.archGroupId, 10u);
    EXPECT_EQ(first.name, "f1");
    EXPECT_EQ(first.jobId, 7u);
    EXPECT_EQ(first.appId, 500u);
    EXPECT_EQ(first.fileType, 1u);
    EXPECT_EQ(first.createTime, 1000u);
    EXPECT_EQ(first.backupLevel, 1u);
    EXPECT_EQ(first.versionMark, 1);
    EXPECT_EQ(first.chunkCloseTime, 1300u);  // the latest write of its chunks
    net.clearReplies();
    std::vector<uint64_t> closeTimes;
    for (const JobEntry& e : forJob(7, {}).entries) closeTimes.push_back(e.chunkCloseTime);
    EXPECT_EQ(closeTimes, (std::vector<uint64_t>{1300, 0, 0})) << "each file's own chunks, 0 without any";

    // One byte on a copy is a file with bytes.
    sql("UPDATE archFileCopy SET physicalSize = 1 WHERE archFileId = 3 AND quadrelId = 2");
    net.clearReplies();
    EXPECT_EQ(archFileIds(forJob(7, {}, 1).entries), (std::vector<uint64_t>{1, 2, 3}));
}

TEST_F(JobLists, AJobListOfTheAskedTypesOptionallyOnlyWithDataOnACopy) {
    // Deployment 3's file 9 of job 8 has no copy, its file 12 is of job 7 and its file 3 has
    // bytes on copy 101: none shows in, nor changes, deployment 2's listing. Job 8's file 10
    // has no copy, job 7's file 11 a single byte, and file 13 of type 1 is of job 6, not asked.
    // Files 14 and 17 are of job 2^31 + 8, which their column holds as a negative number;
    // deployment 3's file 15 of that job does not show, nor its invalid file 16.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
        " isValid, contentIndexTime) VALUES (9, 'q9', 3, 10, 0, 500, 1, 1600, 8, 2, 1, 0),"
        " (10, 'g10', 2, 10, 0, 500, 1, 1700, 8, 2, 1, 0), (11, 'f11', 2, 10, 0, 500, 2, 1800, 7, 1, 1, 0),"
        " (12, 'q12', 3, 10, 0, 500, 1, 1900, 7, 1, 1, 0), (13, 'g13', 2, 10, 0, 500, 1, 1950, 6, 1, 1, 0),"
        " (14, 'n14', 2, 10, 0, 500, 1, 1960, " + std::to_string(INT32_MIN + 8) + ", 1, 1, 0),"
        " (15, 'q15', 3, 10, 0, 500, 1, 1970, " + std::to_string(INT32_MIN + 8) + ", 1, 1, 0),"
        " (16, 'n16', 2, 10, 0, 500, 1, 1980, " + std::to_string(INT32_MIN + 8) + ", 1, 0, 0),"
        " (17, 'n17', 2, 10, 0, 500, 2, 1990, " + std::to_string(INT32_MIN + 8) + ", 1, 1, 0);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, drivePoolId) VALUES"
        " (3, 3, 101, 1, 40, 5), (11, 2, 101, 1, 1, 5)");
    const struct {
        const char* what;
        std::vector<int64_t> jobs;
        std::vector<uint32_t> types;
        uint64_t options;
        uint32_t status;
        std::vector<uint64_t> ids;
    } cases[] = {
        {"one job", {7}, {}, 0, 0, {1, 2, 3, 11}},
        {"two jobs, every type", {7, 8}, {}, 0, 0, {1, 2, 3, 9, 10, 11}},
        {"type 1 only", {7, 8}, {1}, 0, 0, {1, 9, 10}},
        {"type 1 of the jobs asked only", {8, 98}, {1}, 0, 0, {9, 10}},
        {"option 1 drops the files without bytes", {7, 8}, {}, 1, 0, {1, 2, 9, 11}},
        {"option 1 and nothing found skips the second read", {99}, {}, 1, 1, {}},
        {"no job of the list has archive files", {98, 99}, {}, 0, 1, {}},
        {"job 2^31 + 8", {0x80000008}, {}, 0, 0, {14, 17}},
        {"job 2^31 + 8 widened with its sign", {INT32_MIN + 8}, {}, 0, 0, {14, 17}},
        {"a job too wide: none of job 7's", {(int64_t{1} << 32) + 7}, {}, 0, 1, {}},
    };
    for (const auto& c : cases) {
        net.clearReplies();
        const JobListing got = forJobList(c.jobs, c.types, c.options);
        EXPECT_EQ(got.status, c.status) << c.what;
        EXPECT_EQ(got.count, c.ids.size()) << c.what;
        EXPECT_EQ(archFileIds(got.entries), c.ids) << c.what;
    }
    sql("UPDATE archFileCopy SET physicalSize = 5 WHERE archFileId = 3 AND quadrelId = 2;"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, drivePoolId) VALUES"
        " (10, 2, 101, 1, 5, 5)");
    net.clearReplies();
    EXPECT_EQ(archFileIds(forJobList({7, 8}, {}, 1).entries), (std::vector<uint64_t>{1, 2, 3, 9, 10, 11}))
        << "once files 3 and 10 have bytes too, option 1 drops none";
    EXPECT_TRUE(capture.contains("No qualified archive file found for QDID [2] jobIds [98, 99] filetypes [] "
                                 "archFileIds [] options [0]."));
}

TEST_F(JobLists, AnEmptyJobListIsRefusedWithoutReadingTheCatalogue) {
    injectFetchFault();  // a read would fail with status 2
    const JobListing got = forJobList({}, {1});
    EXPECT_EQ(got.status, 1u);
    EXPECT_EQ(got.count, 0u);
    EXPECT_TRUE(capture.contains("No valid jobId specified for QDID [2] options [0]."));
}

TEST_F(JobLists, VersionMarksFollowTheFirstInstallPastRelease12) {
    // Without an upgrade history every archive file has the newer mark.
    JobListing got = forJobList({7}, {});
    ASSERT_EQ(got.entries.size(), 3u);
    for (const JobEntry& e : got.entries) EXPECT_EQ(e.versionMark, 1) << e.archFileId;

    // Release 13 was first installed on the server at 1000 s (the earlier
    // installs are of the left-out application types 71, 10 and 26, of another
    // client and of release 12, the earlier rows of release 13 no installs): file 2 (flag 0x40, content-indexed at 500 s) is older, file 3
    // (flag 0x40, at the install time itself) newer, file 1 has other flags
    // but not 0x40.
    recordUpgrades();
    sql("INSERT INTO simAllNimbraRel (id, \"release\") VALUES (12, 'R12');"
        "INSERT INTO LicUsageHistory (CId, ReleaseId, appType, optype, Build, createTimeUTC) VALUES"
        " (1, 12, 1, 'Install', 'b5', '1970-01-01 00:05:00');"
        "UPDATE archFile SET contentIndexTime = 1000 WHERE id = 3;"
        "UPDATE archFile SET flags = 0x3F WHERE id = 1");
    net.clearReplies();
    got = forJobList({7}, {});
    ASSERT_EQ(got.entries.size(), 3u);
    EXPECT_EQ(got.entries[0].versionMark, 1);
    EXPECT_EQ(got.entries[1].versionMark, 0);
    EXPECT_EQ(got.entries[2].versionMark, 1);
    EXPECT_EQ(got.entries[1].flags, 64u);
    EXPECT_EQ(got.entries[1].name, "f2");
    EXPECT_EQ(got.entries[1].chunkCloseTime, 0u);
}

TEST_F(JobLists, DatabaseErrorsAnswerStatus2WithoutEntries) {
    injectFetchFault();
    JobListing got = forJob(7, {});
    EXPECT_EQ(got.status, 2u);
    EXPECT_EQ(got.count, 0u);
    EXPECT_TRUE(capture.contains("GetArchFileListForJob failed [2011/"));

    net.clearReplies();
    injectFetchFault();
    got = forJobList({7}, {});
    EXPECT_EQ(got.status, 2u);
    EXPECT_EQ(got.count, 0u);

    // The install history cannot be read (the fetch after the job's three
    // files and their end).
    net.clearReplies();
    capture.clear();
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 4, 2011);
    got = forJobList({7}, {});
    zk::db::faults::clearAll();
    EXPECT_EQ(got.status, 2u);
    EXPECT_EQ(got.count, 0u);
    EXPECT_TRUE(capture.contains("injected fault at fetch"));
}

// Type 5 beside file 3: deployment 3's file 18, the invalid file 19, job 6's
// file 22, and job 7's file 23, which has no bytes on any copy.
TEST_F(JobLists, TheDiagnosticSwitchNamesEveryArchiveFileListed) {
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
        " isValid, contentIndexTime) VALUES (18, 'q18', 3, 10, 0, 500, 5, 2000, 7, 1, 1, 0),"
        " (19, 'n19', 2, 10, 0, 500, 5, 2010, 7, 1, 0, 0), (22, 'g22', 2, 10, 0, 500, 5, 2020, 6, 1, 1, 0),"
        " (23, 'f23', 2, 10, 0, 500, 5, 2030, 7, 1, 1, 0)");
    diagnostics("1");
    net.clearReplies();
    EXPECT_EQ(forJob(7, {1, 5}, 1).count, 1u);
    net.clearReplies();
    EXPECT_EQ(archFileIds(forJobList({7}, {5}).entries), (std::vector<uint64_t>{3, 23}));
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Found [1] archive files for quadrelid [2], jobId [7], filetypes [1, 5] options [1]"));
    EXPECT_TRUE(capture.contains("archFileId [1] quadrelid [2] archGroupId [10] jobId [7] createTime [1000], "
                                 "filetype [1], chunkCloseTime [1300]"));
    EXPECT_TRUE(capture.contains("Found [2] archive files for quadrelid [2], jobIds [7], filetypes [5] archFileIds [] "
                                 "options [0]"));
    EXPECT_TRUE(capture.contains("archFileId [3] quadrelid [2] archGroupId [10] jobId [7] createTime [4000], "
                                 "filetype [5]"));
    EXPECT_TRUE(capture.contains("archFileId [23] quadrelid [2] archGroupId [10] jobId [7] createTime [2030], "
                                 "filetype [5]"));
}

struct InstanceListing {
    int64_t status = 99;
    uint32_t count = 99;
    std::vector<AfileInfoListMsg_t> entries;
    bool textsEmpty = true;
};

InstanceListing readInstanceListing(const ZKA_GetAfileListForInstanceResp_t& r) {
    InstanceListing seen{r.status, r.count, {}, true};
    for (uint32_t i = 0; r.entries && i < r.count; ++i) {
        seen.entries.push_back(r.entries[i]);
        for (const char* text : {r.entries[i].name, r.entries[i].objName, r.entries[i].thirdText})
            seen.textsEmpty = seen.textsEmpty && text && *text == '\0';
    }
    return seen;
}

// Deployment 3's job 7 (file 20) and its file 2 (of a job 8) are another
// deployment's.
TEST_F(JobLists, TheArchiveFilesOfEveryInstanceOfTheJob) {
    sql("UPDATE archFile SET backupLevel = 2 WHERE id = 3;"
        "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (2, 3, 'there', 10, 500, 1, 5000, 8, 1, 1), (20, 3, 'there', 10, 500, 1, 5000, 7, 1, 1)");
    InstanceListing got = ask<ZKA_GetAfileListForInstanceResp_t>(
        kForInstance, ZKA_GetAfileListForInstanceReq_t{2, 2, 5}, &readInstanceListing);
    EXPECT_EQ(got.status, 0);
    ASSERT_EQ(got.count, 4u);
    EXPECT_TRUE(got.textsEmpty);
    std::vector<std::vector<uint64_t>> rows;
    for (const AfileInfoListMsg_t& e : got.entries)
        rows.push_back({e.archFileId, e.archGroupId, e.quadrelId, e.appId, e.fileType, e.cTime, e.jobId,
                        e.backupLevel, e.isValid, e.field7, e.field11, e.flags, e.field14, e.field17});
    EXPECT_EQ(rows, (std::vector<std::vector<uint64_t>>{{1, 10, 2, 500, 1, 1000, 7, 1, 1, 0, 0, 0, 0, 0},
                                                         {2, 10, 2, 500, 2, 3000, 7, 1, 1, 0, 0, 0, 0, 0},
                                                         {3, 10, 2, 500, 5, 4000, 7, 2, 1, 0, 0, 0, 0, 0},
                                                         {4, 10, 2, 500, 1, 2000, 7, 1, 0, 0, 0, 0, 0, 0}}));

    // An empty list is no failure; an id too wide for its column is never archive file 2.
    for (uint64_t archFileId : {77ull, 2 + (1ull << 32)}) {
        net.clearReplies();
        got = ask<ZKA_GetAfileListForInstanceResp_t>(kForInstance, ZKA_GetAfileListForInstanceReq_t{archFileId, 2, 5},
                                                     &readInstanceListing);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.count, 0u);
    }

    net.clearReplies();
    injectFetchFault();
    got = ask<ZKA_GetAfileListForInstanceResp_t>(kForInstance, ZKA_GetAfileListForInstanceReq_t{2, 2, 5},
                                                 &readInstanceListing);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.count, 0u);
    EXPECT_TRUE(capture.contains("Error in executing ArchFileListAcrossInstance IN AFId [2] Quadrelid [2] flags[5] "
                                 "with Error Code [2011]"));
}

// The procedure's own body lists the same files whatever the flags; the
// request's flags reach it all the same, after the archive file and its
// deployment in that order.
TEST_F(JobLists, TheInstanceListHandsTheProcedureTheRequestsFlags) {
    zk::test::ProcedureStandIn recording("archFileListAcrossInstance", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    const InstanceListing got = ask<ZKA_GetAfileListForInstanceResp_t>(
        kForInstance, ZKA_GetAfileListForInstanceReq_t{9, 2, 5}, &readInstanceListing);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<zk::db::DBRowValues>{{9LL, 2LL, 5LL}}));
    zk::test::g_recordedInputs.clear();
}

}  // namespace
