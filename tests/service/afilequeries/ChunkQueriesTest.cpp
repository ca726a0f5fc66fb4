// The chunk and volume queries on a small catalogue; the merge of the chunk
// list on rows that a stand-in procedure hands out per job.
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Db/Cursor/archChunkByAfileCopy.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/afilequeries/ChunkQueryRecords.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

using zk::db::DBRowValues;
using zk::db::ProcCall;

// Policy 10 with copies 101 (copy 1) and 102 (copy 2); subclient 500 (type 33).
// Job 1 wrote archive file 5 (chunks 10 and 30) and the invalid file 6 (chunk
// 40); job 2 wrote files 7 (chunk 20) and 4 (chunk 30), file 7 also on copy
// 102 (chunk 50). Chunks 10, 20 and 30 lie on volume 70 of medium 80 (media
// group 90), chunk 40 on volume 71, chunk 50 on volume 72.
class ChunkQueriesTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary'), (102, 10, 2, 'S');"
            "INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (500, 900, 33);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
            " (5, 'a', 2, 10, 500, 1, 1, 1), (6, 'b', 2, 10, 500, 1, 1, 0), (7, 'c', 2, 10, 500, 2, 2, 1),"
            " (4, 'd', 2, 10, 500, 1, 2, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES"
            " (5, 2, 101, 1, 1), (6, 2, 101, 1, 1), (7, 2, 101, 1, 2), (7, 2, 102, 1, 3), (4, 2, 101, 1, 1);"
            "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo, createTime, version, physicalSize,"
            " logicalSize) VALUES (10, 2, 70, 3, 1000, 1, 100, 110), (20, 2, 70, 9, 1001, 1, 200, 210),"
            " (30, 2, 70, 5, 1002, 1, 300, 310), (40, 2, 71, 1, 1003, 1, 400, 410), (50, 2, 72, 1, 1004, 1, 5, 5);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
            " physicalOffset, logicalOffset, physicalSize, logicalSize, chunkQuadrelId, jobId) VALUES"
            " (10, 5, 2, 101, 1, 0, 0, 100, 110, 2, 0), (30, 5, 2, 101, 2, 100, 110, 50, 55, 2, 0),"
            " (40, 6, 2, 101, 1, 0, 0, 400, 410, 2, 0), (20, 7, 2, 101, 1, 0, 0, 200, 210, 2, 0),"
            " (30, 4, 2, 101, 1, 150, 165, 150, 155, 2, 0), (50, 7, 2, 102, 1, 0, 0, 5, 5, 2, 33);"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (80, 'BC80', 7);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (70, 'V70', 80, 90),"
            " (71, 'V71', 80, 90), (72, 'V72', 80, 91);");
    }

    // Deployment 3's job 2 wrote an archive file 7 too, on copy 101 in its own
    // chunk 20, on volume 73.
    void deployment3File7() {
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
            " (7, 'c3', 3, 10, 500, 2, 2, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (7, 3, 101, 1, 2);"
            "INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (20, 3, 73, 20, 20);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
            " logicalOffset, physicalSize, logicalSize, chunkQuadrelId, jobId) VALUES (20, 7, 3, 101, 1, 0, 0, 20, 20,"
            " 3, 0);");
    }
    static std::vector<std::pair<int64_t, int>> pieces(const GetChunkListByJobRet_t& ret) {
        std::vector<std::pair<int64_t, int>> out;
        for (const ArchChunkListEl_t& el : ret.chunks) out.emplace_back(el.archChunkId, el.archFileId);
        return out;
    }
};

// ---- the merge, on rows handed out per job by a stand-in procedure --------

std::map<long long, std::vector<std::pair<long long, long long>>> g_rowsOfJob;
constexpr long long kFailingJob = 99;

// Rows (chunk, archive file) of the job in the order given; the failing job
// answers with an error.
int standInChunksOfJob(ProcCall& call) {
    if (call.intInput(0) == kFailingJob) {
        call.setError("stand-in failure");
        return 2011;
    }
    for (const auto& [chunk, file] : g_rowsOfJob[call.intInput(0)]) {
        DBRowValues row(20, 0LL);
        row[6] = chunk;
        row[14] = file;
        call.yield(std::move(row));
    }
    return 0;
}

class ChunkListMerge : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        m_previous = zk::db::replaceProcedure("archChunkByJob", &standInChunksOfJob);
    }
    void TearDown() override { zk::db::replaceProcedure("archChunkByJob", m_previous); }

    zk::db::ProcBody m_previous = nullptr;
};

TEST_F(ChunkListMerge, JobsMergeIntoChunkThenArchiveFileOrder) {
    using Pieces = std::vector<std::pair<long long, long long>>;
    struct Case {
        const char* what;
        std::map<long long, Pieces> rows;
        std::vector<int> jobs;
        std::vector<std::pair<long long, int>> merged;  // (chunk, file), then the job of each
        std::vector<long long> onEntry = {};             // chunks in the list before the call (job 0)
    };
    const Case cases[] = {
        {"two interleaving jobs", {{1, {{10, 5}, {30, 5}}}, {2, {{20, 7}, {30, 4}}}}, {1, 2},
         {{10, 1}, {20, 2}, {30, 2}, {30, 1}}},
        {"the same piece from two jobs stands twice, the later job's after", {{1, {{10, 5}}}, {2, {{10, 5}}}},
         {1, 2}, {{10, 1}, {10, 2}}},
        {"a row smaller than its job's previous row goes just before it", {{1, {{10, 1}, {30, 1}}}, {2, {{20, 1}, {5, 1}}}},
         {1, 2}, {{10, 1}, {5, 2}, {20, 2}, {30, 1}}},
        {"after a job's out-of-order row, later jobs walk the list as it stands",
         {{1, {{10, 1}, {30, 1}, {5, 1}}}, {2, {{7, 1}, {20, 1}}}}, {1, 2}, {{7, 2}, {10, 1}, {5, 1}, {20, 2}, {30, 1}}},
        {"entries on entry stay before equal rows", {{1, {{10, 1}, {20, 1}}}}, {1}, {{10, 0}, {10, 1}, {20, 1}, {30, 0}},
         {10, 30}},
        {"entries on entry out of order are walked as they stand", {{1, {{20, 1}}}}, {1}, {{20, 1}, {30, 0}, {10, 0}},
         {30, 10}},
        {"no jobs", {}, {}, {}},
    };
    for (const Case& c : cases) {
        g_rowsOfJob = c.rows;
        GetChunkListByJobArgs_t args;
        for (int job : c.jobs) args.jobs.push_back({2, job});
        GetChunkListByJobRet_t ret;
        for (long long chunk : c.onEntry) ret.chunks.push_back({.archChunkId = chunk, .archFileId = 1});
        EXPECT_EQ(hx.getChunkListByJob(&args, &ret), 0) << c.what;
        std::vector<std::pair<long long, int>> got;
        for (const ArchChunkListEl_t& el : ret.chunks) got.emplace_back(el.archChunkId, static_cast<int>(el.jobId));
        EXPECT_EQ(got, c.merged) << c.what;
    }
}

TEST_F(ChunkListMerge, AFailingJobKeepsWhatWasMergedAndAnswers2) {
    g_rowsOfJob = {{1, {{10, 5}, {30, 5}}}, {3, {{15, 1}}}};
    GetChunkListByJobArgs_t args;
    args.jobs = {{2, 1}, {2, static_cast<int>(kFailingJob)}, {2, 3}};
    args.copyPrecedence = 4;
    GetChunkListByJobRet_t ret;
    ret.chunks.push_back(ArchChunkListEl_t{});  // entries on entry stay
    EXPECT_EQ(hx.getChunkListByJob(&args, &ret), 2);
    EXPECT_EQ(ret.chunks.size(), 3u);  // the earlier entry and job 1's two rows; job 3 is not read
    EXPECT_TRUE(capture.contains("Error retrieving chunks for job [99] APP_Quadrel [2] copyPrecedence [4]"));
}

TEST_F(ChunkListMerge, IncludeAgedDataFromTheOptionIsWrittenBack) {
    g_rowsOfJob.clear();
    for (const int option : {0, 1}) {
        ZKGlobalParam::set("ShowAgedDataOption", option);
        GetChunkListByJobArgs_t args;
        GetChunkListByJobRet_t ret;
        EXPECT_EQ(hx.getChunkListByJob(&args, &ret), 0);
        EXPECT_EQ(args.includeAgedData, option);
        args.includeAgedData = 0;  // a given choice stays
        EXPECT_EQ(hx.getChunkListByJob(&args, &ret), 0);
        EXPECT_EQ(args.includeAgedData, 0);
    }
}

// ---- the queries on the catalogue ------------------------------------------

TEST_F(ChunkQueriesTest, ChunkListReadsTheChosenCopyOfTheJobsFiles) {
    // Job 2's file 8 is held only by an aged copy, in chunk 60.
    deployment3File7();
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
        " (8, 'e', 2, 10, 500, 1, 2, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (8, 2, 101, 0, 1);"
        "INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (60, 2, 70, 60, 60);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
        " logicalOffset, physicalSize, logicalSize, chunkQuadrelId, jobId) VALUES (60, 8, 2, 101, 1, 0, 0, 60, 60, 2,"
        " 0);");
    struct Case {
        const char* what;
        int copyPrecedence, excludeInvalidAF, includeAgedData, dataType;
        std::vector<std::pair<int64_t, int>> pieces;
    };
    const Case cases[] = {
        {"lowest copy, invalid files too", 0, 0, 0, 0, {{10, 5}, {20, 7}, {30, 4}, {30, 5}, {40, 6}}},
        {"invalid files left out", 0, 1, 0, 0, {{10, 5}, {20, 7}, {30, 4}, {30, 5}}},
        {"second copy", 2, 0, 0, 0, {{50, 7}}},
        {"aged copies too", 0, 1, 1, 0, {{10, 5}, {20, 7}, {30, 4}, {30, 5}, {60, 8}}},
        {"files of type 2", 0, 0, 0, 2, {{20, 7}}},
    };
    for (const Case& c : cases) {
        GetChunkListByJobArgs_t args;
        args.jobs = {{2, 1}, {2, 2}};
        args.copyPrecedence = c.copyPrecedence;
        args.excludeInvalidAF = c.excludeInvalidAF;
        args.includeAgedData = c.includeAgedData;
        args.dataType = c.dataType;
        GetChunkListByJobRet_t ret;
        EXPECT_EQ(hx.getChunkListByJob(&args, &ret), 0) << c.what;
        EXPECT_EQ(pieces(ret), c.pieces) << c.what;
    }
    GetChunkListByJobArgs_t args;
    args.jobs = {{2, 2}};
    GetChunkListByJobRet_t ret;
    ASSERT_EQ(hx.getChunkListByJob(&args, &ret), 0);
    const ArchChunkListEl_t& el = ret.chunks.back();  // chunk 30 of file 4
    const struct {
        const char* name;
        long long value, expected;
    } fields[] = {
        {"policy", el.archGroupId, 10},         {"copy", el.archCopyId, 101},
        {"stream", el.streamNum, 1},            {"media group", el.mediaGroupId, 90},
        {"medium", el.mediaId, 80},             {"volume", el.volumeId, 70},
        {"chunk", el.archChunkId, 30},          {"file marker", el.fileMarkerNo, 5},
        {"version", el.version, 1},             {"chunk physical size", el.chunkPhysicalSize, 300},
        {"chunk logical size", el.chunkLogicalSize, 310}, {"job", el.jobId, 2},
        {"subclient", el.appId, 500},           {"subclient type", el.appType, 33},
        {"file type", el.dataType, 1},          {"archive file", el.archFileId, 4},
        {"chunk number", el.chunkNumber, 1},    {"physical offset", el.physicalOffset, 150},
        {"logical offset", el.logicalOffset, 165}, {"physical size", el.physicalSize, 150},
        {"logical size", el.logicalSize, 155},
    };
    for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;

    const auto listed = [this](std::list<ArchiveJobId_t> jobs, int copyPrecedence, int includeAgedData) {
        GetChunkListByJobArgs_t list;
        list.jobs = std::move(jobs);
        list.copyPrecedence = copyPrecedence;
        list.excludeInvalidAF = 0;
        list.includeAgedData = includeAgedData;
        GetChunkListByJobRet_t got;
        EXPECT_EQ(hx.getChunkListByJob(&list, &got), 0);
        return got;
    };
    // Job 2's file 9 shares chunk 30 with its file 4 and with job 1's file 5:
    // the list keeps chunk and archive file order.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
        " (9, 'f', 2, 10, 500, 1, 2, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (9, 2, 101, 1, 1);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
        " logicalOffset, physicalSize, logicalSize, chunkQuadrelId, jobId) VALUES (30, 9, 2, 101, 1, 200, 220, 10, 10,"
        " 2, 0);");
    EXPECT_EQ(pieces(listed({{2, 1}, {2, 2}}, 0, 0)),
              (std::vector<std::pair<int64_t, int>>{{10, 5}, {20, 7}, {30, 4}, {30, 5}, {30, 9}, {40, 6}}));

    // File 7 no longer valid on copy 101: the lowest copy that holds it valid
    // is copy 102, whatever deployment 3's file 7 holds on copy 101; copy 1
    // asked for has none of it.
    sql("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 7 AND quadrelId = 2 AND archCopyId = 101");
    EXPECT_EQ(pieces(listed({{2, 2}}, 0, 0)), (std::vector<std::pair<int64_t, int>>{{30, 4}, {30, 9}, {50, 7}}));
    EXPECT_EQ(pieces(listed({{2, 2}}, 1, 0)), (std::vector<std::pair<int64_t, int>>{{30, 4}, {30, 9}}));

    // A piece on a volume the media manager does not know, of a subclient the
    // catalogue no longer holds: zeros for them.
    sql("UPDATE archChunk SET volumeId = 76 WHERE id = 60 AND quadrelId = 2;"
        "UPDATE archFile SET appId = 501 WHERE id = 8");
    const GetChunkListByJobRet_t aged = listed({{2, 2}}, 0, 1);
    ASSERT_FALSE(aged.chunks.empty());
    const ArchChunkListEl_t& gone = aged.chunks.back();
    EXPECT_EQ(gone.archChunkId, 60);
    EXPECT_EQ(gone.volumeId, 76);
    EXPECT_EQ(gone.mediaGroupId, 0);
    EXPECT_EQ(gone.mediaId, 0);
    EXPECT_EQ(gone.appType, 0);
}

TEST_F(ChunkQueriesTest, VolumesOfAJobAndOfAnAuxiliaryCopyJob) {
    deployment3File7();
    // Chunk 50's id also names a chunk of deployment 3, on volume 73: no volume of either job.
    sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (50, 3, 73)");
    GetVolumesByJobIdArgs_t args;
    args.jobId = 2;
    GetVolumesByJobIdRet_t ret;
    ret.volumes.push_back(VolumeCopyEl_t{});
    ASSERT_EQ(hx.getVolumesByJobId(&args, &ret), 0);
    ASSERT_EQ(ret.volumes.size(), 3u);
    EXPECT_EQ(ret.volumes[1].copyId, 101);
    EXPECT_EQ(ret.volumes[1].volumeId, 70);
    EXPECT_EQ(ret.volumes[1].barCode, "BC80");
    EXPECT_EQ(ret.volumes[1].mediaTypeId, 7);
    EXPECT_EQ(ret.volumes[2].volumeId, 72);

    GetVolumesByAuxCopyJobIdArgs_t aux;
    aux.auxCopyJobId = 33;
    GetVolumesByJobIdRet_t auxRet;
    ASSERT_EQ(hx.getVolumesByAuxCopyJobId(&aux, &auxRet), 0);
    ASSERT_EQ(auxRet.volumes.size(), 1u);
    EXPECT_EQ(auxRet.volumes[0].copyId, 102);
    EXPECT_EQ(auxRet.volumes[0].volumeId, 72);

    // Job ids too wide for their columns wrote no volume, never those of jobs 2 and 33.
    GetVolumesByJobIdArgs_t wide = args;
    wide.jobId |= int64_t{1} << 32;
    GetVolumesByAuxCopyJobIdArgs_t wideAux = aux;
    wideAux.auxCopyJobId |= int64_t{1} << 32;
    GetVolumesByJobIdRet_t none;
    EXPECT_EQ(hx.getVolumesByJobId(&wide, &none), 0);
    EXPECT_EQ(hx.getVolumesByAuxCopyJobId(&wideAux, &none), 0);
    EXPECT_TRUE(none.volumes.empty());

    injectFetchFault();
    EXPECT_EQ(hx.getVolumesByJobId(&args, &ret), 2);
    EXPECT_EQ(ret.volumes.size(), 3u);
    EXPECT_TRUE(capture.contains("Error retrieving chunk records for job [2]: ["));

    // The volumes of one copy, and of its valid archive file copies only:
    // the valid copies there of job 1's file 5 and of deployment 3's file 7
    // do not stand in for file 7's own.
    GetVolumesByJobIdArgs_t copy102 = args;
    copy102.copyId = 102;
    sql("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 7 AND quadrelId = 2 AND archCopyId = 102;"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (5, 2, 102, 1, 1),"
        " (7, 3, 102, 1, 2)");
    for (bool validOnly : {false, true}) {
        copy102.validOnly = validOnly;
        GetVolumesByJobIdRet_t found;
        ASSERT_EQ(hx.getVolumesByJobId(&copy102, &found), 0);
        ASSERT_EQ(found.volumes.size(), validOnly ? 0u : 1u) << validOnly;
        if (!validOnly) {
            EXPECT_EQ(found.volumes[0].copyId, 102);
            EXPECT_EQ(found.volumes[0].volumeId, 72);
        }
    }
    copy102.copyId = 101;  // valid: its volumes stay
    GetVolumesByJobIdRet_t valid;
    ASSERT_EQ(hx.getVolumesByJobId(&copy102, &valid), 0);
    EXPECT_FALSE(valid.volumes.empty());
    // The same for the auxiliary-copy job, which wrote on copy 102 only.
    const struct {
        int64_t copyId;
        bool validOnly;
        size_t volumes;
    } auxCases[] = {{102, false, 1}, {101, false, 0}, {102, true, 0}};
    for (const auto& c : auxCases) {
        GetVolumesByAuxCopyJobIdArgs_t of = aux;
        of.copyId = c.copyId;
        of.validOnly = c.validOnly;
        GetVolumesByJobIdRet_t found;
        ASSERT_EQ(hx.getVolumesByAuxCopyJobId(&of, &found), 0);
        EXPECT_EQ(found.volumes.size(), c.volumes) << c.copyId << " " << c.validOnly;
    }
    sql("UPDATE archFileCopy SET isValid = 1 WHERE archFileId = 7 AND quadrelId = 2 AND archCopyId = 102");
    GetVolumesByAuxCopyJobIdArgs_t validAux = aux;
    validAux.validOnly = true;
    GetVolumesByJobIdRet_t validFound;
    ASSERT_EQ(hx.getVolumesByAuxCopyJobId(&validAux, &validFound), 0);
    EXPECT_EQ(validFound.volumes.size(), 1u);
}

// File 4 of job 2 has pieces in chunks 61 and 62, written by auxiliary-copy
// job 33 on copy 101, on volumes 79 and 77 that the media manager does not
// know; another medium, 81, has a barcode of its own. The lists come in copy
// and volume order, a volume unknown to the media manager with zeros, and no
// volume or medium carries flags.
TEST_F(ChunkQueriesTest, VolumesComeInCopyAndVolumeOrderWithZerosForWhatTheMediaManagerDoesNotKnow) {
    sql("INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (61, 2, 79, 1, 1),"
        " (62, 2, 77, 1, 1);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
        " logicalOffset, physicalSize, logicalSize, chunkQuadrelId, jobId) VALUES (61, 4, 2, 101, 2, 300, 300, 1, 1,"
        " 2, 33), (62, 4, 2, 101, 3, 301, 301, 1, 1, 2, 33);"
        "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (81, 'BC81', 8)");
    const auto text = [](const GetVolumesByJobIdRet_t& ret) {
        std::string out;
        for (const VolumeCopyEl_t& v : ret.volumes)
            out += (out.empty() ? "" : " ") + std::to_string(v.copyId) + ":" + std::to_string(v.volumeId) + ":" +
                   std::to_string(v.mediaId) + ":" + v.barCode + ":" + std::to_string(v.mediaTypeId) + ":" +
                   std::to_string(v.volumeFlags) + ":" + std::to_string(v.mediaFlags);
        return out;
    };
    GetVolumesByJobIdArgs_t args;
    args.jobId = 2;
    GetVolumesByJobIdRet_t ret;
    ASSERT_EQ(hx.getVolumesByJobId(&args, &ret), 0);
    EXPECT_EQ(text(ret), "101:70:80:BC80:7:0:0 101:77:0::0:0:0 101:79:0::0:0:0 102:72:80:BC80:7:0:0");
    GetVolumesByAuxCopyJobIdArgs_t aux;
    aux.auxCopyJobId = 33;
    GetVolumesByJobIdRet_t auxRet;
    ASSERT_EQ(hx.getVolumesByAuxCopyJobId(&aux, &auxRet), 0);
    EXPECT_EQ(text(auxRet), "101:77:0::0:0:0 101:79:0::0:0:0 102:72:80:BC80:7:0:0");
}

TEST_F(ChunkQueriesTest, DataOnAVolumeAndChunksOnAMedium) {
    struct Case {
        int copy, volume;
        bool onVolume;
    };
    for (const Case& c : {Case{0, 72, true}, Case{101, 72, false}, Case{0, 71, false}}) {
        bool result = !c.onVolume;
        EXPECT_EQ(hx.hasDataOnVolumeForJob(c.copy, 2, c.volume, result), 0);
        EXPECT_EQ(result, c.onVolume) << c.copy << " " << c.volume;
    }
    // Medium 80 holds chunks of subclient 500, on copies 101 and 102 but none of copy 103.
    // Subclient 501's file 8 has its pieces in chunk 60 and in chunk 10 of
    // deployment 5, both on volume 76 of no medium, and deployment 9 has a file
    // 5 of subclient 501; medium 81 has volume 74, which holds nothing.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
        " (8, 'e', 2, 10, 501, 1, 3, 1), (5, 'x', 9, 10, 501, 1, 3, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (8, 2, 101, 1, 1);"
        "INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, logicalSize) VALUES (60, 2, 76, 1, 1),"
        " (10, 5, 76, 1, 1);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
        " logicalOffset, physicalSize, logicalSize, chunkQuadrelId, jobId) VALUES (60, 8, 2, 101, 1, 0, 0, 1, 1, 2, 3),"
        " (10, 8, 2, 101, 2, 1, 1, 1, 1, 5, 3);"
        "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (74, 'V74', 81, 92);");
    const struct {
        int medium, subclient, copy;
        bool has;
    } mediumCases[] = {{80, 500, 0, true}, {81, 500, 0, false}, {80, 501, 0, false}, {80, 500, 101, true},
                       {80, 500, 103, false}};
    for (const auto& c : mediumCases) {
        bool hasChunk = !c.has;
        EXPECT_EQ(hx.hasChunksOnMedium(hasChunk, c.medium, c.subclient, c.copy, nullptr), 0);
        EXPECT_EQ(hasChunk, c.has) << c.medium << " " << c.subclient << " " << c.copy;
    }

    injectFetchFault();
    bool untouched = true;
    EXPECT_EQ(hx.hasDataOnVolumeForJob(0, 2, 72, untouched), 2);
    EXPECT_TRUE(untouched);
    injectFetchFault(2011);
    EXPECT_EQ(hx.hasChunksOnMedium(untouched, 80, 500, 0, nullptr), 2011);
    EXPECT_TRUE(capture.contains("Error ArMgrHX::hasChunksOnMedium(): "));
}

TEST_F(ChunkQueriesTest, ChunksOfAVolumeAndItsHighestFileMarker) {
    struct Case {
        uint64_t volumeId;
        int64_t count;
        int status;
        int64_t chunkId, fileMarker;
    };
    const Case cases[] = {
        {70, 3, 0, 20, 9},
        {73, 0, 2, 0, 0},
        {(1ull << 32) + 70, 0, 2, 0, 0},  // too wide for the column: no volume, never volume 70
    };
    for (const Case& c : cases) {
        GetNumChunksOnMidArgs_t countArgs;
        countArgs.volumeId = c.volumeId;
        GetNumChunksOnMidRet_t count;
        count.numChunks = -1;
        EXPECT_EQ(hx.getNumChunksOnMid(&countArgs, &count), 0) << c.volumeId;
        EXPECT_EQ(count.numChunks, c.count) << c.volumeId;

        GetMaxFileMarkerArgs_t args;
        args.volumeId = c.volumeId;
        GetMaxFileMarkerRet_t ret;
        EXPECT_EQ(hx.getMaxFileMarker(&args, &ret), c.status) << c.volumeId;
        EXPECT_EQ(ret.chunkId, c.chunkId) << c.volumeId;
        EXPECT_EQ(ret.fileMarkerNo, c.fileMarker) << c.volumeId;
        EXPECT_EQ(hx.getMaxFileMarker(&args, nullptr), c.status) << c.volumeId;
    }
    EXPECT_TRUE(capture.contains("Failed with error [100]"));

    sql("ALTER TABLE archChunk RENAME TO archChunkGone");
    GetNumChunksOnMidArgs_t countArgs;
    countArgs.volumeId = 70;
    GetNumChunksOnMidRet_t count;
    EXPECT_EQ(hx.getNumChunksOnMid(&countArgs, &count), 2001);
    EXPECT_TRUE(capture.contains(
        "Error retrieving number of rows in ArMgrHX::getNumChunksOnMid(): no such table: archChunk"));
}

TEST_F(ChunkQueriesTest, OneChunkOfAnArchiveFileCopy) {
    ArchChunkByAfileCopy_t chunk;
    ASSERT_EQ(hx.getOneChunk(5, 2, 101, 2, chunk), 0);
    EXPECT_EQ(chunk.chunkId, 30);
    EXPECT_EQ(chunk.physicalOffset, 100);
    EXPECT_EQ(chunk.volumeId, 70);

    EXPECT_EQ(hx.getOneChunk(5, 2, 101, 3, chunk), 2);
    EXPECT_EQ(chunk.chunkId, 0);
    EXPECT_EQ(chunk.volumeId, 0);
    EXPECT_TRUE(capture.contains("Failed to retrieve chunk for archFileId [5] quadrelId [2] copyId [101] chunkNumber [3] "
                                 "with Error: 100"));
}

// Ids too wide for their columns name no copy, deployment, medium, subclient
// or archive file: each query answers as for one that does not exist, never
// with the rows of the low halves.
TEST_F(ChunkQueriesTest, IdsTooWideForTheirColumnsNameNoRow) {
    constexpr int64_t kTooWide = int64_t{1} << 32;
    const struct {
        const char* name;
        int64_t copyId, quadrelId;
    } volumeCases[] = {{"copy", kTooWide + 101, 0}, {"deployment", 0, kTooWide + 2}};
    for (const auto& c : volumeCases) {
        GetVolumesByJobIdArgs_t args;
        args.jobId = 2;
        args.copyId = c.copyId;
        args.quadrelId = c.quadrelId;
        GetVolumesByJobIdRet_t none;
        EXPECT_EQ(hx.getVolumesByJobId(&args, &none), 0) << c.name;
        EXPECT_TRUE(none.volumes.empty()) << c.name;
    }
    GetVolumesByAuxCopyJobIdArgs_t aux;
    aux.auxCopyJobId = 33;
    aux.copyId = kTooWide + 102;
    GetVolumesByJobIdRet_t none;
    EXPECT_EQ(hx.getVolumesByAuxCopyJobId(&aux, &none), 0);
    EXPECT_TRUE(none.volumes.empty());

    const struct {
        const char* name;
        unsigned long mediaId, appId, copyId;
    } mediumCases[] = {{"medium", kTooWide + 80, 500, 0}, {"subclient", 80, kTooWide + 500, 0}};
    for (const auto& c : mediumCases) {
        bool hasChunk = true;
        EXPECT_EQ(hx.hasChunksOnMedium(hasChunk, c.mediaId, c.appId, c.copyId, nullptr), 0) << c.name;
        EXPECT_FALSE(hasChunk) << c.name;
    }

    const struct {
        const char* name;
        unsigned long archFileId, quadrelId, copyId;
    } chunkCases[] = {{"archive file", kTooWide + 5, 2, 101},
                      {"deployment", 5, kTooWide + 2, 101},
                      {"copy", 5, 2, kTooWide + 101}};
    for (const auto& c : chunkCases) {
        ArchChunkByAfileCopy_t chunk;
        EXPECT_EQ(hx.getOneChunk(c.archFileId, c.quadrelId, c.copyId, 2, chunk), 2) << c.name;
        EXPECT_EQ(chunk.chunkId, 0) << c.name;
    }
}

}  // namespace
