// Whether a medium holds jobs still to be copied to a copy fed from the
// medium's copy, whether it holds jobs under extended retention, and how many
// job rows of a copy wait to be copied.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "service/jobviews/UncopiedMediaRecords.h"
#include "tests/service/jobviews/media/MediaFixture.h"

namespace {

using zk::db::faults::Point;

class MediaChecks : public zk::test::CatalogTest {
protected:
    void SetUp() override { ASSERT_EQ(catalog.exec(jobviews_test::kMediaSeed), 0); }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// A job data statistics row of policy 1.
std::string row(int job, int copy, int dataType, int quadrel, int status) {
    return "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status) VALUES (" +
           std::to_string(job) + ", 1, " + std::to_string(copy) + ", " + std::to_string(dataType) + ", " +
           std::to_string(quadrel) + ", " + std::to_string(status) + ");";
}

const std::string kCopied = "UPDATE JMJobDataStats SET status = 100 WHERE archGrpCopyId = 20;";
// Job 101's archive file 1001 on medium 502 (chunk 6000), waiting for copy 20;
// a chunk 6000 of deployment 3 lies on medium 500.
const std::string kJob101OnMedium502 =
    "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES"
    " (1001, 2, 1, 1, 101, 1, 'af1001');"
    "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (1001, 2, 10, 1, 2);"
    "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (6000, 2, 902), (6000, 3, 900);"
    "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize)"
    " VALUES (6000, 1001, 2, 10, 2, 5);" +
    row(101, 10, 1, 2, 100) + row(101, 20, 1, 2, 101);

TEST_F(MediaChecks, AMediumHoldsUncopiedJobsOnlyWhenAFedCopyWaitsForDataInPlayOnIt) {
    struct Case {
        std::string change;  // applied to the seed
        uint64_t mediaId;
        bool answer;
    };
    const Case cases[] = {
        {"", 500, true},
        {"", 501, true},
        {"", 502, false},  // no chunk of the job on it
        {"", (uint64_t{1} << 32) + 500, false},  // too wide for its column: no medium, never medium 500
        {"UPDATE JMJobDataStats SET status = 103 WHERE archGrpCopyId = 20", 500, true},
        {"DELETE FROM MMVolume WHERE MediaId = 500", 500, false},
        {"DELETE FROM archStream WHERE mediaGroupId = 7", 500, false},
        {"UPDATE archStream SET archGroupCopyId = 0 WHERE mediaGroupId = 7", 500, false},
        // Destinations of the default copy: active copies without a source or fed by it.
        {"UPDATE archGroupCopy SET isActive = 0 WHERE id = 20", 500, false},
        {"UPDATE archGroupCopy SET sourceCopyId = 30 WHERE id = 20", 500, false},
        {"UPDATE archGroupCopy SET sourceCopyId = 10 WHERE id = 20", 500, true},
        // A medium of copy 20 feeds only copy 30.
        {"UPDATE archStream SET archGroupCopyId = 20 WHERE mediaGroupId = 7;"
         "UPDATE JMJobDataStats SET status = 100 WHERE archGrpCopyId = 20;"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1000, 2, 20, 1)",
         500, false},
        {"UPDATE archStream SET archGroupCopyId = 20 WHERE mediaGroupId = 7;"
         "UPDATE JMJobDataStats SET status = 100 WHERE archGrpCopyId = 20;"
         "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status) VALUES"
         " (100, 1, 30, 1, 2, 102)",
         500, true},
        // Neither the default copy, though it names copy 20 its source, nor a
        // copy without source (fed from the default copy) takes copy 20's data.
        {"UPDATE archStream SET archGroupCopyId = 20 WHERE mediaGroupId = 7;"
         "UPDATE JMJobDataStats SET status = 100 WHERE archGrpCopyId = 20;"
         "UPDATE archGroupCopy SET sourceCopyId = 20 WHERE id = 10;"
         "UPDATE JMJobDataStats SET status = 101 WHERE archGrpCopyId = 10",
         500, false},
        {"UPDATE archStream SET archGroupCopyId = 20 WHERE mediaGroupId = 7;"
         "UPDATE JMJobDataStats SET status = 100 WHERE archGrpCopyId = 20;"
         "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, sourceCopyId) VALUES"
         " (50, 1, 5, 'fifth', 1, 0);" +
             row(100, 50, 1, 2, 101),
         500, false},
        // The medium's data must be in play on its copy.
        {"UPDATE archChunkMapping SET flags = 256 WHERE archChunkId = 5000", 500, false},
        {"UPDATE archFileCopy SET isValid = 0 WHERE archCopyId = 10", 500, false},
        {"UPDATE archFileCopy SET flags = 256 WHERE archCopyId = 10", 500, false},
        {"UPDATE archFile SET isValid = 0", 500, false},
        {"UPDATE JMJobDataStats SET status = 101 WHERE archGrpCopyId = 10", 500, false},
        {"UPDATE JMJobDataStats SET disabled = 1 WHERE archGrpCopyId = 10", 500, false},
        {"UPDATE JMJobDataStats SET disabled = 256 WHERE archGrpCopyId = 10", 500, false},
        {"UPDATE JMJobDataStats SET disabled = 2 WHERE archGrpCopyId = 10", 500, true},
        // The destination row must wait, in play, for the same data type.
        {"UPDATE JMJobDataStats SET disabled = 256 WHERE archGrpCopyId = 20", 500, false},
        {"UPDATE JMJobDataStats SET disabled = 1 WHERE archGrpCopyId = 20", 500, false},
        {"UPDATE JMJobDataStats SET dataType = 2 WHERE archGrpCopyId = 20", 500, false},
        {"UPDATE JMJobDataStats SET status = 100 WHERE archGrpCopyId = 20", 500, false},
        // Rows that only the deployment, the copy, the job or the data type keep
        // apart from the seed's, while the seed's job is copied to copy 20.
        {kCopied + "INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'sp2', 40);"
                   "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, sourceCopyId) VALUES"
                   " (40, 2, 1, 'other', 1, 10);" +
             row(100, 40, 1, 2, 101),
         500, false},
        {kCopied + kJob101OnMedium502, 500, false},  // its chunk's id is also on medium 500, in deployment 3
        {kCopied + kJob101OnMedium502, 502, true},
        {kCopied + "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES"
                   " (1000, 3, 1, 1, 300, 1, 'af1000-3');" +
             row(300, 10, 1, 3, 100) + row(300, 20, 1, 3, 101),
         500, false},
        {kCopied + row(100, 20, 1, 3, 101), 500, false},
        {kCopied + row(555, 20, 1, 2, 101), 500, false},
        {kCopied + row(100, 30, 1, 2, 101), 500, false},
        // Rows beside the medium's data that leave it in play on its copy.
        {"INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1000, 3, 10, 0)", 500, true},
        {"INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1000, 2, 20, 0)", 500, true},
        {row(100, 10, 2, 2, 101), 500, true},
        {row(100, 10, 1, 3, 101), 500, true},
        {row(555, 10, 1, 2, 101), 500, true},
        {"INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1002, 2, 10, 0)", 500, true},
        {"UPDATE archFileCopy SET flags = 1 WHERE archCopyId = 10", 500, true},
        {"UPDATE archChunkMapping SET flags = 1 WHERE archChunkId = 5000", 500, true},
        // The medium's copy alone names the policy: copy 5 of policy 2 lies ahead of it.
        {"INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'sp2', 5);"
         "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive) VALUES (5, 2, 1, 'other', 1)",
         500, true},
        // A stream without a copy names no copy of the medium, not copy 1 that feeds copy 60.
        {"UPDATE archStream SET archGroupCopyId = NULL WHERE mediaGroupId = 7;"
         "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, sourceCopyId) VALUES"
         " (1, 1, 6, 'first', 1, 0), (60, 1, 7, 'sixth', 1, 1);" +
             row(100, 60, 1, 2, 101),
         500, false},
    };
    for (const Case& c : cases) {
        jobviews_test::reseed(catalog);
        ASSERT_EQ(catalog.exec(c.change), 0) << c.change;
        bool out = !c.answer;
        EXPECT_EQ(hx.hasUncopiedJobsInMedia(c.mediaId, out), 0) << c.change;
        EXPECT_EQ(out, c.answer) << c.change << " medium " << c.mediaId;
    }
}

TEST_F(MediaChecks, RefusedAndFailedChecksLeaveTheAnswerAlone) {
    bool out = true;
    EXPECT_EQ(hx.hasUncopiedJobsInMedia(0, out), -1);
    EXPECT_TRUE(log.contains("Invalid input media ID [0]."));
    EXPECT_TRUE(out);

    // Two streams write the medium's media groups: its copy is ambiguous.
    ASSERT_EQ(catalog.exec("INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES"
                           " (1, 20, 1, 7)"),
              0);
    out = false;
    EXPECT_EQ(hx.hasUncopiedJobsInMedia(500, out), -1);
    EXPECT_TRUE(log.contains("Error retrieving Uncopied Jobs for media [500]"));
    EXPECT_FALSE(out);

    ASSERT_EQ(catalog.exec("DELETE FROM archStream WHERE archGroupCopyId = 20"), 0);
    zk::db::faults::injectNext(Point::Fetch, 1025);
    EXPECT_EQ(hx.hasUncopiedJobsInMedia(500, out), -1);
    EXPECT_FALSE(out);
}

TEST_F(MediaChecks, AMediumHoldsExtendedJobsWhenARuleKeepsAJobOnTheCopyOfItsData) {
    struct Case {
        const char* change;
        bool answer;
    };
    const Case cases[] = {
        {"", false},
        {"UPDATE JMJobDataStats SET retentionFlags = 2 WHERE archGrpCopyId = 10", true},
        {"UPDATE JMJobDataStats SET retentionFlags = 1 WHERE archGrpCopyId = 10", false},
        {"UPDATE JMJobDataStats SET retentionFlags = 2, disabled = 256 WHERE archGrpCopyId = 10", false},
        {"UPDATE JMJobDataStats SET retentionFlags = 2, status = 101 WHERE archGrpCopyId = 10", false},
        // Kept on a copy that holds none of the medium's data.
        {"UPDATE JMJobDataStats SET retentionFlags = 2, status = 102 WHERE archGrpCopyId = 20", false},
        {"UPDATE JMJobDataStats SET retentionFlags = 2, status = 102 WHERE archGrpCopyId = 10", true},
        {"UPDATE JMJobDataStats SET retentionFlags = 2, status = 103 WHERE archGrpCopyId = 10", true},
        {"UPDATE JMJobDataStats SET retentionFlags = 2, disabled = 1 WHERE archGrpCopyId = 10", false},
        // Kept rows of the job's other data type or of another deployment.
        {"INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status, retentionFlags)"
         " VALUES (100, 1, 10, 2, 2, 100, 2), (100, 1, 10, 1, 3, 100, 2)",
         false},
        // Kept jobs whose data is elsewhere: 101 on medium 501; 102 in chunk 5000 of deployment 3 (on medium
        // 501); 104 in archive file 1000 of deployment 3.
        {"INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid) VALUES (1001, 2, 1, 1, 101, 1),"
         " (1002, 2, 1, 1, 102, 1), (1000, 3, 1, 1, 104, 1);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5000, 3, 901);"
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize)"
         " VALUES (5001, 1001, 2, 10, 2, 5), (5000, 1002, 2, 10, 3, 5);"
         "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status, retentionFlags)"
         " VALUES (101, 1, 10, 1, 2, 100, 2), (102, 1, 10, 1, 2, 100, 2), (104, 1, 10, 1, 3, 100, 2)",
         false},
    };
    for (const Case& c : cases) {
        jobviews_test::reseed(catalog);
        ASSERT_EQ(catalog.exec(c.change), 0) << c.change;
        bool out = !c.answer;
        EXPECT_EQ(hx.checkExtendedJobInMedia(500, out), 0) << c.change;
        EXPECT_EQ(out, c.answer) << c.change;
    }

    bool out = true;
    zk::db::faults::injectNext(Point::Fetch, 1025);
    EXPECT_EQ(hx.checkExtendedJobInMedia(500, out), 1025);
    EXPECT_FALSE(out);
    EXPECT_TRUE(log.contains("ArMgrHX::checkExtendedJobInMedia(): "));
}

TEST_F(MediaChecks, CountsEveryWaitingRowOfTheCopy) {
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status,"
                           " disabled) VALUES (100, 1, 20, 2, 2, 102, 0), (101, 1, 20, 1, 2, 103, 256),"
                           " (102, 1, 20, 1, 2, 101, 1), (103, 1, 20, 1, 2, 100, 0), (104, 1, 30, 1, 2, 101, 0)"),
              0);
    GetUncopiedJobsByCopyArgs_t args;
    args.copyId = 20;
    GetUncopiedJobsByCopyRet_t ret;
    ASSERT_EQ(hx.getUncopiedJobsByCopy(&args, &ret), 0);
    EXPECT_EQ(ret.numUncopiedJobs, 3) << "job 100 once per data type; aged rows count, disabled ones do not";

    ret.numUncopiedJobs = 42;
    zk::db::faults::injectNext(Point::Fetch, 1025);
    EXPECT_EQ(hx.getUncopiedJobsByCopy(&args, &ret), 1025);
    EXPECT_EQ(ret.numUncopiedJobs, 42);
    EXPECT_TRUE(
        log.contains("ArMgrHX::getUncopiedJobsByCopy(): Error getting uncopied jobs for copyId [20]. Error [1025]"));
}

}  // namespace
