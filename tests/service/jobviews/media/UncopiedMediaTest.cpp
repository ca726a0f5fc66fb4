// The media that hold data still to be copied: the catalogue's media of a
// copy's waiting jobs and of an auxiliary-copy job's claimed rows, numbered
// within runs of one media group with the bytes per run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "service/jobviews/UncopiedMediaRecords.h"
#include "tests/service/jobviews/media/MediaFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace {

using zk::db::faults::Point;

// The three values a test varies per row. standInBody derives the row's copy and stream from the
// media group, so rows of one group always share both.
struct StoodInRow {
    long long mediaGroupId;
    long long mediaId;
    long long bytes;
};

// The rows the stood-in procedure answers: copy 40 + media group, stream
// media group + 1.
std::vector<StoodInRow> g_rows;

// Answers with g_rows in order and ignores the call's inputs, so a test sets g_rows before it
// calls hx. A row of group 7 comes out as copy 47, stream 8.
int standInBody(zk::db::ProcCall& call) {
    // The order of the values is the procedure's column order. The runs test reads two of the
    // fixed ones back: the first 3 as guiAttributes and "lib" as libraryName.
    for (const StoodInRow& r : g_rows)
        call.yield({1LL, std::string("sp"), 40 + r.mediaGroupId, std::string("c"), r.mediaGroupId + 1, r.mediaGroupId,
                    r.mediaId, std::string("u"), std::string("b"), 0LL, 3LL, 4LL, std::string("lib"), 5LL, 6LL,
                    std::string("loc"), r.bytes, 0LL});
    // With g_rows empty this is still a success, which is how the case without rows gets an empty
    // list and status 0.
    return zk::db::DB_OK;
}

// Runs the calls against the seeded catalogue and turns their answers into strings, so one
// comparison checks content, order and count together. Tests that need exact control of the rows
// replace the procedure instead.
class UncopiedMedia : public zk::test::CatalogTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test reports on a
    // half-filled catalogue.
    void SetUp() override { ASSERT_EQ(catalog.exec(jobviews_test::kMediaSeed), 0); }

    // Writes each medium as medium@group#number:bytes with a blank after it, so medium 500 of
    // group 7, first in its run with 10 bytes, reads "500@7#1:10 ".
    std::string seqs(const GetUncopiedMediaListRet_t& ret) const {
        std::string text;
        for (const auto& el : ret.media)
            text += std::to_string(el.mediaId) + "@" + std::to_string(el.mediaGroupId) + "#" +
                    std::to_string(el.seqInMediaGroup) + ":" + std::to_string(el.uncopiedBytes) + " ";
        return text;
    }
    // Each element's unique id, barcode, library id and name, location id and
    // GUI attributes.
    std::string places(const GetUncopiedMediaListRet_t& ret) const {
        // Empty texts stay visible as nothing between two slashes: a medium without unique id and
        // library reads "/B501/0//0/0 ".
        std::string text;
        for (const auto& el : ret.media)
            text += el.uniqueId + "/" + el.barCode + "/" + std::to_string(el.libraryId) + "/" + el.libraryName + "/" +
                    std::to_string(el.locationId) + "/" + std::to_string(el.guiAttributes) + " ";
        return text;
    }
    // Writes each run as copy/stream=bytes, for example "10/1=30 ". Runs stand in the order in
    // which they were added, so an unmerged second run of the same copy and stream shows up.
    std::string runs(const GetUncopiedMediaListRet_t& ret) const {
        std::string text;
        for (const auto& run : ret.streamBytes)
            text += std::to_string(run.copyId) + "/" + std::to_string(run.streamNumber) + "=" +
                    std::to_string(run.uncopiedBytes) + " ";
        return text;
    }

    // Declared before hx, so it is built first and destroyed last and covers the whole life of hx.
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// Medium 500 lies in library 4; medium 501 in none.
constexpr const char* kLibraryOf500 =
    "INSERT INTO MMMediaLocation (MediaId, LibraryId) VALUES (500, 4);"
    "INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (4, 'Lib4')";

// Copy 20 names no source copy, so its data comes from the policy's default copy 10. Media 500 and
// 501 are both in group 7 and form one run of 10 + 20 = 30 bytes.
TEST_F(UncopiedMedia, ListsTheSourceMediaOfTheCopysWaitingJobsWithTheirBytes) {
    // Only medium 500 gets a library, which proves that a medium without one is still listed, with
    // ids of 0 and an empty name.
    ASSERT_EQ(catalog.exec(kLibraryOf500), 0);
    GetUncopiedMediaListRet_t ret;
    ASSERT_EQ(hx.getUncopiedMedia(1, 20, &ret), 0);
    EXPECT_EQ(seqs(ret), "500@7#1:10 501@7#2:20 ");
    EXPECT_EQ(runs(ret), "10/1=30 ") << "the source copy and stream of the run";
    EXPECT_EQ(places(ret), "/B500/4/Lib4/4/0 /B501/0//0/0 ");
    const GetMediaListByJobCopyEl_t& first = ret.media.front();
    EXPECT_EQ(first.barCode, "B500");
    EXPECT_EQ(first.policyName, "sp1");
    EXPECT_EQ(first.copyName, "primary");

    std::vector<uint64_t> ids;
    // The overload with a vector hands back the medium ids alone, in the order of the full list.
    ASSERT_EQ(hx.getUncopiedMedia(1, 20, ids), 0);
    EXPECT_EQ(ids, (std::vector<uint64_t>{500, 501}));

    // Copy 30 reads from copy 20, which holds none of the job's data yet; a
    // copy of another policy lists nothing.
    GetUncopiedMediaListRet_t none;
    EXPECT_EQ(hx.getUncopiedMedia(1, 30, &none), 0);
    // Copy 20 belongs to policy 1, so the policy and the copy have to match; the copy id alone is
    // not enough.
    EXPECT_EQ(hx.getUncopiedMedia(2, 20, &none), 0);
    // Status 100 is what the seed gives the completed copy 10, so after this nothing waits for
    // copy 20 any more.
    ASSERT_EQ(catalog.exec("UPDATE JMJobDataStats SET status = 100 WHERE archGrpCopyId = 20"), 0);
    EXPECT_EQ(hx.getUncopiedMedia(1, 20, &none), 0);
    // The three calls above share one result and the call appends to it, so this one check covers
    // them all.
    EXPECT_TRUE(none.media.empty());
    EXPECT_TRUE(none.streamBytes.empty());
}

// A policy or copy too wide for its column has no media, never those of
// policy 1 or copy 20 of the low halves.
TEST_F(UncopiedMedia, AnIdTooWideForItsColumnListsNoMedia) {
    // Adding 2^32 leaves the low 32 bits as they are: 4294967297 cut to 32 bits is 1 and
    // 4294967316 is 20, both ids that the seed would answer with media.
    constexpr uint64_t kTooWide = uint64_t{1} << 32;
    const struct {
        const char* name;
        uint64_t policy, copy;
    } cases[] = {
        {"policy", kTooWide + 1, 20},
        {"copy", 1, kTooWide + 20},
    };
    for (const auto& c : cases) {
        GetUncopiedMediaListRet_t ret;
        // An id that cannot exist is an empty answer with status 0, not an error.
        EXPECT_EQ(hx.getUncopiedMedia(c.policy, c.copy, &ret), 0) << c.name;
        EXPECT_TRUE(ret.media.empty() && ret.streamBytes.empty()) << c.name;
        std::vector<uint64_t> ids;
        EXPECT_EQ(hx.getUncopiedMedia(c.policy, c.copy, ids), 0) << c.name;
        EXPECT_TRUE(ids.empty()) << c.name;
    }
}

TEST_F(UncopiedMedia, CountsRunsOfAdjacentRowsOfOneMediaGroup) {
    // From here on the rows come from g_rows and not from the seed, so group 0 and groups that
    // return later can be tried without building catalogue data for them.
    zk::test::ProcedureStandIn standIn("archUncopiedMedia", &standInBody);
    struct Case {
        std::vector<StoodInRow> rows;
        const char* media;
        const char* runs;
    };
    // A run ends when the media group changes, not when a group is exhausted: groups 7, 8, 7 give
    // three runs, each numbered from 1, and the bytes 1 and 4 of group 7 are not added up. Rows of
    // group 0 are numbered like others but add no entry to streamBytes, so groups 0, 9 leave only
    // "49/10=6 ".
    const Case cases[] = {
        {{{7, 1, 10}, {7, 2, 20}, {7, 3, 30}}, "1@7#1:10 2@7#2:20 3@7#3:30 ", "47/8=60 "},
        {{{7, 1, 1}, {8, 2, 2}, {7, 3, 4}}, "1@7#1:1 2@8#1:2 3@7#1:4 ", "47/8=1 48/9=2 47/8=4 "},
        {{{0, 1, 5}, {0, 2, 6}}, "1@0#1:5 2@0#2:6 ", ""},
        {{{0, 1, 5}, {9, 2, 6}}, "1@0#1:5 2@9#1:6 ", "49/10=6 "},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        g_rows = c.rows;
        // A fresh result per case, because a reused one would still hold the media and runs of the
        // case before.
        GetUncopiedMediaListRet_t ret;
        ASSERT_EQ(hx.getUncopiedMedia(1, 20, &ret), 0);
        EXPECT_EQ(seqs(ret), c.media);
        EXPECT_EQ(runs(ret), c.runs) << c.media;
    }
    // Appends to what the caller's lists hold.
    g_rows = {{7, 1, 10}};
    GetUncopiedMediaListRet_t ret;
    ret.streamBytes.push_back({1, 2, 3});
    ASSERT_EQ(hx.getUncopiedMedia(1, 20, &ret), 0);
    EXPECT_EQ(runs(ret), "1/2=3 47/8=10 ");
    EXPECT_EQ(ret.media.back().libraryName, "lib");
    EXPECT_EQ(ret.media.back().guiAttributes, 3);

    // The id form repeats a medium that comes in two rows.
    g_rows = {{7, 5, 1}, {8, 5, 1}};
    // Medium 5 comes once in group 7 and once in group 8. Nothing removes the repeat, so a caller
    // that needs distinct ids has to do that itself.
    std::vector<uint64_t> ids;
    ASSERT_EQ(hx.getUncopiedMedia(1, 20, ids), 0);
    EXPECT_EQ(ids, (std::vector<uint64_t>{5, 5}));
}

TEST_F(UncopiedMedia, ADatabaseErrorAnswersMinusOneAndKeepsWhatWasListed) {
    zk::test::ProcedureStandIn standIn("archUncopiedMedia", &standInBody);
    g_rows = {{7, 1, 10}, {7, 2, 20}, {8, 3, 30}};
    // Two fetches succeed and the third fails, so the row of group 8 is never seen.
    zk::db::faults::injectAfter(Point::Fetch, 2, 1025);
    GetUncopiedMediaListRet_t ret;
    // The database's 1025 is not passed on; callers of this method see only -1.
    EXPECT_EQ(hx.getUncopiedMedia(1, 20, &ret), -1);
    EXPECT_EQ(seqs(ret), "1@7#1:10 2@7#2:20 ");
    // A run's bytes are added once the run is over. Media 1 and 2 are already listed here, but the
    // 30 bytes of their run are not, so after -1 the two lists need not agree.
    EXPECT_EQ(runs(ret), "") << "a run cut by the failure gives no bytes";
    EXPECT_TRUE(log.contains("Failed for archGroupId [1] copyId [20]. "));

    // One fetch succeeds this time, and the id form keeps the one medium it read.
    zk::db::faults::injectAfter(Point::Fetch, 1, 1025);
    std::vector<uint64_t> ids;
    EXPECT_EQ(hx.getUncopiedMedia(1, 20, ids), -1);
    EXPECT_EQ(ids, (std::vector<uint64_t>{1}));
}

// Each case changes the seed so that one condition alone keeps a row out (or
// lets one in, or orders it): the seed's two media of stream 1 stay listed
// exactly when the job's data still waits for copy 20 on them. The auxiliary-
// copy job that claimed the waiting row lists the same media.
TEST_F(UncopiedMedia, EachConditionOfTheWaitingDataDecidesTheList) {
    // What the unchanged seed answers; a case that expects this shows that its change has no
    // influence.
    const std::string both = "500@7#1:10 501@7#2:20 ";
    // Puts the same archive file on copy 20 as well, on medium 502. The media stay listed because
    // the job's status row decides what waits, not the presence of the file on the target copy.
    const std::string fileOn20 =
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (1000, 2, 20, 1, 2);"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5002, 2, 902);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize)"
        " VALUES (5002, 1000, 2, 20, 2, 40);";
    // Reuses archive file 1000 and chunk 5000 under quadrelId 3 on volume 902. A join that
    // compared ids without quadrelId would bring in medium 502 or count bytes twice.
    const std::string otherDeployment =
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (1000, 3, 10, 1, 2);"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5000, 3, 902), (5002, 3, 902);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize)"
        " VALUES (5002, 1000, 3, 10, 3, 40);";
    // A third piece of 5 bytes on medium 502 in group 8. It sorts after group 7 and starts a new
    // run, hence number 1.
    const std::string pieceOf1000On502 =
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5003, 2, 902);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize)"
        " VALUES (5003, 1000, 2, 10, 2, 5);";
    // Job 100's file 1001 of stream 0 on medium 502 in media group 7.
    const std::string fileOfStream0 =
        "INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId) VALUES (903, 502, 7);"
        "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES"
        " (1001, 2, 1, 1, 100, 1, 'af1001');"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (1001, 2, 10, 1, 0);"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5004, 2, 903);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize)"
        " VALUES (5004, 1001, 2, 10, 2, 5);";
    // Adds the archive file row that otherDeployment lacks. The waiting row is of quadrelId 2, so
    // job 100 of quadrelId 3 must not count although its number is the same.
    const std::string otherDeploymentsFile =
        "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES"
        " (1000, 3, 1, 1, 100, 1, 'af1000-3');" +
        otherDeployment;
    // Statuses 101 to 103 wait, 100 and 104 do not. Bits 1 and 256 of disabled keep a row out
    // while bit 2 does not. Numbers are given after filtering: with the piece on medium 500 aged,
    // medium 501 moves up to number 1. A source named by the copy wins over the policy's default
    // copy.
    const struct {
        const char* name;
        std::string change;
        std::string media;
    } cases[] = {
        {"waiting, status 102", "UPDATE JMJobDataStats SET status = 102 WHERE archGrpCopyId = 20", both},
        {"waiting, status 103", "UPDATE JMJobDataStats SET status = 103 WHERE archGrpCopyId = 20", both},
        {"status 104", "UPDATE JMJobDataStats SET status = 104 WHERE archGrpCopyId = 20", ""},
        {"disabled bit 1", "UPDATE JMJobDataStats SET disabled = 1 WHERE archGrpCopyId = 20", ""},
        {"disabled bit 256", "UPDATE JMJobDataStats SET disabled = 256 WHERE archGrpCopyId = 20", ""},
        {"another disabled bit", "UPDATE JMJobDataStats SET disabled = 2 WHERE archGrpCopyId = 20", both},
        {"the waiting row is another copy's", "UPDATE JMJobDataStats SET archGrpCopyId = 30 WHERE archGrpCopyId = 20",
         ""},
        {"archive file of another data type", "UPDATE archFile SET fileType = 2", ""},
        {"invalid archive file", "UPDATE archFile SET isValid = 0", ""},
        {"invalid archive file copy", "UPDATE archFileCopy SET isValid = 0", ""},
        {"aged piece", "UPDATE archChunkMapping SET flags = 256 WHERE archChunkId = 5000", "501@7#1:20 "},
        {"another mapping flag", "UPDATE archChunkMapping SET flags = 1", both},
        {"the archive file also on copy 20", fileOn20, both},
        {"another deployment's copy, piece and chunk of the same ids", otherDeployment, both},
        {"another deployment's archive file of the job's id", otherDeploymentsFile, both},
        {"the copy's source named, the policy's default elsewhere",
         "UPDATE archGroupCopy SET sourceCopyId = 10 WHERE id = 20; UPDATE archGroup SET defaultCopy = 30", both},
        {"the policy's default copy holds nothing", "UPDATE archGroup SET defaultCopy = 30", ""},
        {"another job's archive file on the source copy",
         "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES"
         " (1002, 2, 1, 1, 101, 1, 'af1002');"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (1002, 2, 10, 1, 2);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5006, 2, 902);"
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize)"
         " VALUES (5006, 1002, 2, 10, 2, 5)",
         both},
        {"a later media group after", pieceOf1000On502, both + "502@8#1:5 "},
        {"an earlier stream of the media group first", fileOfStream0, "502@7#1:5 500@7#2:10 501@7#3:20 "},
    };
    for (const auto& c : cases) {
        // Cases change and add rows of the same tables, so each has to start from the bare seed.
        jobviews_test::reseed(catalog);
        // The claim comes before the change because it finds its row by copy 20, and one case
        // moves that row to copy 30. Claimed first, the row carries the job id along.
        ASSERT_EQ(catalog.exec("UPDATE JMJobDataStats SET auxCopyJobId = 77 WHERE archGrpCopyId = 20"), 0);
        ASSERT_EQ(catalog.exec(c.change), 0) << c.name;
        GetUncopiedMediaListRet_t ofCopy, ofJob;
        ASSERT_EQ(hx.getUncopiedMedia(1, 20, &ofCopy), 0) << c.name;
        EXPECT_EQ(seqs(ofCopy), c.media) << c.name;
        // Both forms are held to the same expected text, so a condition changed in one of them
        // alone fails here.
        ASSERT_EQ(hx.getSourceMediaForAdminJob(1, 77, static_cast<ZKJobType>(4), &ofJob), 0) << c.name;
        EXPECT_EQ(seqs(ofJob), c.media) << c.name << ", claimed";
    }
}

// The auxiliary-copy job's form reads the rows it claimed of the policy asked
// for, while they still wait.
TEST_F(UncopiedMedia, TheClaimedRowsOfTheJobCountOnlyOfThePolicyAndWhileTheyWait) {
    // In the case of two copies, copy 30 reads from copy 20, which gets 40 bytes of file 1000 on
    // medium 500. That medium is then listed twice, for source copy 10 and then 20, and all three
    // rows are numbered through as one run of group 7. The inserted row carries job 77 itself,
    // since the claim below reaches only copy 20.
    const struct {
        const char* name;
        uint64_t policy;
        const char* change;
        const char* media;
    } cases[] = {
        {"claimed", 1, "", "500@7#1:10 501@7#2:20 "},
        {"another policy", 2, "", ""},
        {"claimed and copied", 1, "UPDATE JMJobDataStats SET status = 100 WHERE archGrpCopyId = 20", ""},
        {"claimed, status 103", 1, "UPDATE JMJobDataStats SET status = 103 WHERE archGrpCopyId = 20",
         "500@7#1:10 501@7#2:20 "},
        {"claimed and disabled", 1, "UPDATE JMJobDataStats SET disabled = 256 WHERE archGrpCopyId = 20", ""},
        {"claimed by another job", 1, "UPDATE JMJobDataStats SET auxCopyJobId = 78 WHERE archGrpCopyId = 20", ""},
        {"claimed of two copies, in source copy order", 1,
         "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status, auxCopyJobId)"
         " VALUES (100, 1, 30, 1, 2, 101, 77);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (1000, 2, 20, 1, 1);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5005, 2, 900);"
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize)"
         " VALUES (5005, 1000, 2, 20, 2, 40)",
         "500@7#1:10 500@7#2:40 501@7#3:20 "},
    };
    for (const auto& c : cases) {
        jobviews_test::reseed(catalog);
        ASSERT_EQ(catalog.exec("UPDATE JMJobDataStats SET auxCopyJobId = 77 WHERE archGrpCopyId = 20"), 0);
        ASSERT_EQ(catalog.exec(c.change), 0) << c.name;
        GetUncopiedMediaListRet_t ret;
        ASSERT_EQ(hx.getSourceMediaForAdminJob(c.policy, 77, static_cast<ZKJobType>(4), &ret), 0) << c.name;
        EXPECT_EQ(seqs(ret), c.media) << c.name;
    }
}

TEST_F(UncopiedMedia, TheSourceMediaOfAnAuxiliaryCopyJobAreThoseOfTheRowsItClaimed) {
    // Used for all three calls; the exact texts below hold only because the first call adds
    // nothing.
    GetUncopiedMediaListRet_t ret;
    ASSERT_EQ(hx.getSourceMediaForAdminJob(1, 77, static_cast<ZKJobType>(4), &ret), 0);
    EXPECT_TRUE(ret.media.empty()) << "no row is claimed yet";

    ASSERT_EQ(catalog.exec("UPDATE JMJobDataStats SET auxCopyJobId = 77 WHERE archGrpCopyId = 20"), 0);
    ASSERT_EQ(catalog.exec(kLibraryOf500), 0);
    ASSERT_EQ(hx.getSourceMediaForAdminJob(1, 77, static_cast<ZKJobType>(4), &ret), 0);
    EXPECT_EQ(seqs(ret), "500@7#1:10 501@7#2:20 ");
    EXPECT_EQ(runs(ret), "10/1=30 ");
    EXPECT_EQ(places(ret), "/B500/4/Lib4/4/0 /B501/0//0/0 ");
    EXPECT_EQ(ret.media.front().policyName, "sp1");

    // Fails the very first fetch. The log line names the job and its type as well as the policy,
    // unlike that of the copy's form.
    zk::db::faults::injectNext(Point::Fetch, 1025);
    EXPECT_EQ(hx.getSourceMediaForAdminJob(1, 77, static_cast<ZKJobType>(4), &ret), -1);
    EXPECT_TRUE(log.contains("Failed for archGroupId [1] adminJobId [77] jobType [4]. "));
}

}  // namespace
