// Pinning and unaging jobs on copies: the documents and pass-through inputs
// the procedures get, the status map, what the procedures change, and the
// transaction on every failure path.
//
// Copy 5 holds job 11 (on the copy), job 12 (aged there, medium 40 holds its
// chunk) and job 14 (aged, its media deleted); job 13 is still to be copied
// there (status 101); job 11 is also on copy 6. Chunk 900 of deployment 3,
// on medium 42, holds a file of job 11 of that deployment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/msg/RuderAdurareMsgs.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::DBRowValues;
using zk::db::ProcCall;
using zk::db::faults::Point;
using zk::test::ProcedureStandIn;

// What stand-in bodies saw and answer.
std::vector<DBRowValues>& g_inputs = zk::test::g_recordedInputs;
DBRowValues& g_answer = zk::test::g_recordedAnswer;
using zk::test::recordingBody;

// The registered body, run by a stand-in that then puts its own status in.
zk::db::ProcBody g_realBody = nullptr;
long long g_status = 0;

int overridingBody(ProcCall& call) {
    const int rc = g_realBody(call);
    if (rc == 0 && !call.rows().empty()) call.rows()[0][0] = g_status;
    return rc;
}

// The record as the job manager's clients write it: job, deployment and copy
// in the fields tagged 1, 2 and 3.
RuderAdurare::UnageJobInfo unageInfo(long long jobId, long long quadrelId, long long copyId) {
    RuderAdurare::UnageJobInfo info;
    EXPECT_EQ(info.unserialize("{31.1101|1.1=" + std::to_string(jobId) + ";1.2=" + std::to_string(quadrelId) +
                               ";1.3=" + std::to_string(copyId) + ";}"),
              0);
    return info;
}

class PinAndUnageTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        g_inputs.clear();
        g_answer.clear();
        sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, status, disabled,"
            " agedTime, mediaDeletedTime) VALUES (11, 2, 1, 5, 1, 100, 0, 0, 0), (11, 2, 1, 6, 1, 100, 0, 0, 0),"
            " (12, 2, 1, 5, 1, 100, 256, 900, 0), (12, 2, 1, 5, 2, 100, 257, 900, 0),"
            " (13, 2, 1, 5, 1, 101, 0, 0, 0), (14, 2, 1, 5, 1, 100, 256, 900, 950);"
            "INSERT INTO MMVolume (VolumeId, MediaId) VALUES (400, 40), (402, 42);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (900, 2, 400), (900, 3, 402);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, jobId)"
            " VALUES (900, 70, 2, 5, 2, 12), (900, 71, 3, 5, 3, 11);");
    }
    void TearDown() override { zk::db::faults::clearAll(); }


    // disabled and manualRetentionEndTime of the job's data rows on the copy.
    std::string hold(int jobId, int copyId) {
        return catalog.text("SELECT disabled || '/' || manualRetentionEndTime FROM JMJobDataStats WHERE dataType = 1"
                            " AND jobId = " + std::to_string(jobId) + " AND archGrpCopyId = " + std::to_string(copyId));
    }
    // The job's aged rows on copy 5.
    long long agedRows(int jobId) {
        return catalog.scalar("SELECT COUNT(*) FROM JMJobDataStats WHERE archGrpCopyId = 5 AND (disabled & 256) <> 0"
                              " AND agedTime > 0 AND jobId = " + std::to_string(jobId));
    }

    int pin(std::vector<int> jobIds, std::vector<int> quadrelIds, int copyId, int first = 1, long long second = 0,
            int third = 0) {
        return manager.pinOrUnpinJobsOnCopy(jobIds, quadrelIds, copyId, first, second, third);
    }
    int unageOnCopy(std::vector<RuderAdurare::UnageJobInfo> jobs, std::string& failed, long long arg = 0) {
        return manager.unageJobsOnCopy(jobs, arg, failed);
    }
    int unageOnMedia(std::vector<unsigned int> media, std::string& failed, long long arg = 0) {
        return manager.unageJobsOnMedia(media, arg, failed);
    }

    AuxCopyPruneManager manager;
};

TEST_F(PinAndUnageTest, ProceduresGetTheDocumentsAndThePassThroughNumbers) {
    ProcedureStandIn pinStandIn("archPinJobsOnCopy", &recordingBody);
    ProcedureStandIn unageStandIn("archUnageJobs", &recordingBody);
    g_answer = {0LL, std::string(), zk::db::DBValue()};
    std::string failed;
    ASSERT_EQ(pin({11, -3}, {2, 7}, 5, 1, 4294967296LL + 7, -2), 0);
    ASSERT_EQ(pin({}, {}, 5, 0, 0, 0), 0);
    ASSERT_EQ(unageOnCopy({unageInfo(4294967296LL + 11, -1, 3000000000LL), unageInfo(12, 2, 5)}, failed, 77), 0);
    ASSERT_EQ(unageOnCopy({}, failed), 0);
    ASSERT_EQ(unageOnMedia({40, 4000000000u}, failed, -9), 0);
    ASSERT_EQ(unageOnMedia({}, failed), 0);

    const std::vector<DBRowValues> expected = {
        {1LL, 4294967303LL, -2LL,
         std::string("<NimbraOperations_PinJobs><JobInfo jobId=\"11\" quadrelId=\"2\" archGrpCopyId=\"5\" />"
                     "<JobInfo jobId=\"-3\" quadrelId=\"7\" archGrpCopyId=\"5\" /></NimbraOperations_PinJobs>")},
        {0LL, 0LL, 0LL, std::string("<NimbraOperations_PinJobs></NimbraOperations_PinJobs>")},
        {1LL, 77LL,
         std::string("<NimbraOperations_UnageJobs><JobInfo jobId=\"4294967307\" quadrelId=\"-1\""
                     " archCopyId=\"3000000000\" /><JobInfo jobId=\"12\" quadrelId=\"2\" archCopyId=\"5\" />"
                     "</NimbraOperations_UnageJobs>"),
         0LL},
        {1LL, 0LL, std::string("<NimbraOperations_UnageJobs></NimbraOperations_UnageJobs>"), 0LL},
        {2LL, -9LL,
         std::string("<NimbraOperations_UnageJobs><MediaInfo mediaId=\"40\" /><MediaInfo mediaId=\"4000000000\" />"
                     "</NimbraOperations_UnageJobs>"),
         0LL},
        {2LL, 0LL, std::string("<NimbraOperations_UnageJobs></NimbraOperations_UnageJobs>"), 0LL},
    };
    EXPECT_EQ(g_inputs, expected);
}

TEST_F(PinAndUnageTest, PinListsOfUnequalLengthRunNothing) {
    ProcedureStandIn standIn("archPinJobsOnCopy", &recordingBody);
    zk::log::Capture capture;
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(pin({11, 12}, {2}, 5), -1);
    EXPECT_TRUE(capture.contains("pinOrUnpinJobsOnCopy: The size of jobIds and quadrelIds do not match"));
    EXPECT_TRUE(g_inputs.empty());
    EXPECT_EQ(zk::db::faults::take(Point::Start), 1025);  // no transaction was started
}

// Every pin status is committed and returned as it stands; the three known
// refusals have their own lines.
TEST_F(PinAndUnageTest, PinStatusesAreReturnedAndLogged) {
    ProcedureStandIn standIn("archPinJobsOnCopy", &recordingBody);
    const struct {
        long long status;
        const char* line;
    } cases[] = {
        {0, nullptr},
        {9, "Error in ArMgrHX::pinOrUnpinJobsOnCopy: Job is not available on the Copy"},
        {195, "Error in ArMgrHX::pinOrUnpinJobsOnCopy: This option is not applicable to Index Backups"},
        {203, "Error in ArMgrHX::pinOrUnpinJobsOnCopy: Job is not available on the Copy and this option is not "
              "applicable to Index Backups"},
        {-7, nullptr},
    };
    for (const auto& c : cases) {
        zk::log::Capture capture;
        g_answer = {c.status};
        EXPECT_EQ(pin({11}, {2}, 5), c.status);
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line)) << c.status;
        } else {
            EXPECT_TRUE(capture.lines().empty()) << c.status;
        }
    }
}

// The procedure pins what is on the copy and refuses the rest with 9; the
// refusal still commits the pins it made.
TEST_F(PinAndUnageTest, PinsAndUnpinsJobsOnTheCopy) {
    EXPECT_EQ(pin({11, 12, 13}, {2, 2, 2}, 5, 1, 5000000000LL), 9);
    EXPECT_EQ(hold(11, 5), "2/5000000000");
    EXPECT_EQ(hold(11, 6), "0/0");
    EXPECT_EQ(hold(12, 5), "256/0");  // aged
    EXPECT_EQ(hold(13, 5), "0/0");    // not copied yet
    EXPECT_EQ(pin({11}, {2}, 5, 0), 0);
    EXPECT_EQ(hold(11, 5), "0/0");
    EXPECT_EQ(pin({11}, {3}, 6), 9);  // another deployment's job
    // Unpinning finds only what a pin could hold: an aged job or one not copied yet is not on the copy.
    for (const int jobId : {12, 13}) EXPECT_EQ(pin({jobId}, {2}, 5, 0), 9) << jobId;
}

TEST_F(PinAndUnageTest, UnagesJobsOnCopiesAndListsThoseThatCannotComeBack) {
    std::string failed = "stale";
    // Ids too wide for their columns name no job: job 12 of deployment 2 stays aged on copy 5.
    const long long aged = agedRows(12);
    ASSERT_GT(aged, 0);
    for (const auto& wide : {unageInfo(12, (1LL << 32) + 2, 5), unageInfo(12, 2, (1LL << 32) + 5)}) {
        unageOnCopy({wide}, failed);
        EXPECT_EQ(agedRows(12), aged);
    }

    EXPECT_EQ(unageOnCopy({unageInfo(12, 2, 5), unageInfo(11, 2, 5)}, failed), 0);
    EXPECT_EQ(failed, "");
    EXPECT_EQ(agedRows(12), 0);
    EXPECT_EQ(hold(12, 5), "0/0");
    EXPECT_EQ(catalog.scalar("SELECT disabled FROM JMJobDataStats WHERE jobId = 12 AND dataType = 2"), 1);

    sql("UPDATE JMJobDataStats SET disabled = 256, agedTime = 900 WHERE jobId = 12");
    // Job 11 has no rows on copy 7, job 13 none in deployment 3: neither can come back there.
    EXPECT_EQ(unageOnCopy({unageInfo(14, 2, 5), unageInfo(12, 2, 5), unageInfo(15, 2, 5), unageInfo(14, 2, 5),
                           unageInfo(11, 2, 7), unageInfo(13, 3, 5)},
                          failed),
              0);
    EXPECT_EQ(failed, "11,13,14,15");
    EXPECT_EQ(agedRows(12), 0);
    EXPECT_EQ(agedRows(14), 1);
}

TEST_F(PinAndUnageTest, UnagesTheJobsOnMedia) {
    std::string failed = "stale";
    EXPECT_EQ(unageOnMedia({41}, failed), 0);
    EXPECT_EQ(agedRows(12), 2);
    EXPECT_EQ(unageOnMedia({41, 40}, failed), 0);
    EXPECT_EQ(failed, "");
    EXPECT_EQ(agedRows(12), 0);
    EXPECT_EQ(agedRows(14), 1);
}

// Pins and unaging touch only the job's own rows on its copy, in its
// deployment. Here job 11 also carries bit 1 on copy 5 and is pinned on copy 6
// and, as deployment 3's job, on copy 5; job 12 is aged on copy 6 and, as
// deployment 3's job, on copy 5, and its data of type 3 on copy 5 is not aged
// but marked with bit 1 and an aged time; job 16's media on copy 5 were
// deleted at 1; chunk 901 of deployment 2, on medium 42, holds job 14.
TEST_F(PinAndUnageTest, PinsAndUnagingTouchOnlyTheJobsOwnRowsOnItsCopy) {
    sql("UPDATE JMJobDataStats SET disabled = 1 WHERE jobId = 11 AND archGrpCopyId = 5;"
        "UPDATE JMJobDataStats SET disabled = 2, manualRetentionEndTime = 6000 WHERE jobId = 11 AND archGrpCopyId = 6;"
        "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, status, disabled,"
        " manualRetentionEndTime, agedTime, mediaDeletedTime) VALUES (11, 3, 1, 5, 1, 100, 2, 6000, 0, 0),"
        " (12, 3, 1, 5, 1, 100, 256, 0, 900, 0), (12, 2, 1, 6, 1, 100, 256, 0, 900, 0),"
        " (12, 2, 1, 5, 3, 100, 1, 0, 800, 0), (16, 2, 1, 5, 1, 100, 256, 0, 900, 1);"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (901, 2, 402);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, jobId)"
        " VALUES (901, 72, 2, 5, 2, 14);");
    // disabled/manualRetentionEndTime/agedTime of one row.
    const auto row = [this](int jobId, int quadrelId, int copyId, int dataType = 1) {
        return catalog.text("SELECT disabled || '/' || manualRetentionEndTime || '/' || agedTime FROM JMJobDataStats"
                            " WHERE jobId = " + std::to_string(jobId) + " AND quadrelId = " +
                            std::to_string(quadrelId) + " AND archGrpCopyId = " + std::to_string(copyId) +
                            " AND dataType = " + std::to_string(dataType));
    };
    EXPECT_EQ(pin({11}, {2}, 5, 1, 7000), 0);
    EXPECT_EQ(row(11, 2, 5), "3/7000/0");
    EXPECT_EQ(pin({11}, {2}, 5, 0), 0);
    EXPECT_EQ(row(11, 2, 5), "1/0/0");
    EXPECT_EQ(row(11, 3, 5), "2/6000/0");
    EXPECT_EQ(row(11, 2, 6), "2/6000/0");

    std::string failed;
    EXPECT_EQ(unageOnCopy({unageInfo(12, 2, 5), unageInfo(16, 2, 5)}, failed), 0);
    EXPECT_EQ(failed, "16");
    EXPECT_EQ(row(12, 2, 5), "0/0/0");
    EXPECT_EQ(row(12, 3, 5), "256/0/900");
    EXPECT_EQ(row(12, 2, 6), "256/0/900");
    EXPECT_EQ(row(12, 2, 5, 3), "1/0/800");

    EXPECT_EQ(unageOnMedia({40}, failed), 0);
    EXPECT_EQ(failed, "") << "job 14's chunk is on medium 42";
}

// A refusal of the unage procedure undoes what it did and leaves no list:
// -5 is 362, any other status 2.
TEST_F(PinAndUnageTest, UnageRefusalsRollBack) {
    g_realBody = zk::db::findProcedure("archUnageJobs");
    ProcedureStandIn standIn("archUnageJobs", &overridingBody);
    for (const long long status : {-5LL, -4LL, 1LL}) {
        sql("UPDATE JMJobDataStats SET disabled = disabled | 256, agedTime = 900 WHERE jobId = 12");
        zk::log::Capture capture;
        g_status = status;
        std::string failed = "stale";
        EXPECT_EQ(unageOnCopy({unageInfo(12, 2, 5), unageInfo(15, 2, 5)}, failed), status == -5 ? 362 : 2);
        EXPECT_EQ(failed, "") << status;
        EXPECT_EQ(agedRows(12), 2) << status;
        EXPECT_TRUE(capture.contains("Error in ArMgrHX::unageJobsOnCopy: ")) << status;
        EXPECT_TRUE(capture.contains("ErrorCode [" + std::to_string(status) + "] ErrorString []")) << status;

        failed = "stale";
        EXPECT_EQ(unageOnMedia({40}, failed), status == -5 ? 362 : 2);
        EXPECT_EQ(failed, "") << status;
        EXPECT_EQ(agedRows(12), 2) << status;
    }
}

// A failed start, fetch (an error, or no row) or commit gives 2, changes
// nothing and leaves no list.
TEST_F(PinAndUnageTest, TransactionFailuresChangeNothing) {
    const struct {
        Point point;
        const char* object;
        const char* pinLine;
        const char* unageLine;
    } cases[] = {
        {Point::Start, "", "Error starting transaction in ArMgrHX::pinOrUnpinJobsOnCopy(): ",
         "Error starting transaction in ArMgrHX::unageJobsOnCopy(): "},
        {Point::Call, "archPinJobsOnCopy", "Error in ArMgrHX::pinOrUnpinJobsOnCopy: ", nullptr},
        {Point::Call, "archUnageJobs", nullptr, "Error in ArMgrHX::unageJobsOnCopy: "},
        {Point::Fetch, "", "Error in ArMgrHX::pinOrUnpinJobsOnCopy: ", "Error in ArMgrHX::unageJobsOnCopy: "},
        {Point::Commit, "", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        zk::log::Capture capture;
        zk::db::faults::injectNext(c.point, 2005, c.object);
        const int pinned = pin({11}, {2}, 5, 1, 7000);
        zk::db::faults::clearAll();
        zk::db::faults::injectNext(c.point, 2005, c.object);
        std::string failed = "stale";
        const int unaged = unageOnCopy({unageInfo(12, 2, 5), unageInfo(15, 2, 5)}, failed);
        zk::db::faults::clearAll();
        if (c.pinLine) {
            EXPECT_EQ(pinned, 2) << c.pinLine;
            EXPECT_TRUE(capture.contains(c.pinLine)) << c.pinLine;
        }
        if (c.unageLine) {
            EXPECT_EQ(unaged, 2) << c.unageLine;
            EXPECT_EQ(failed, "");
            EXPECT_TRUE(capture.contains(c.unageLine)) << c.unageLine;
        }
        if (c.point == Point::Commit) {
            EXPECT_EQ(pinned, 2);
            EXPECT_EQ(unaged, 2);
        }
        EXPECT_EQ(hold(11, 5), pinned == 2 ? "0/0" : "2/7000");
        EXPECT_EQ(agedRows(12), unaged == 2 ? 2 : 0);
        sql("UPDATE JMJobDataStats SET disabled = 0, manualRetentionEndTime = 0 WHERE jobId = 11;"
            "UPDATE JMJobDataStats SET disabled = disabled | 256, agedTime = 900 WHERE jobId = 12");
    }

    ProcedureStandIn pinStandIn("archPinJobsOnCopy", &recordingBody);  // no row: a failed fetch
    ProcedureStandIn standIn("archUnageJobs", &recordingBody);
    zk::log::Capture capture;
    EXPECT_EQ(pin({11}, {2}, 5), 2);
    std::string failed = "stale";
    EXPECT_EQ(unageOnMedia({40}, failed), 2);
    EXPECT_EQ(failed, "");
    EXPECT_TRUE(capture.contains("Error in ArMgrHX::unageJobsOnMedia: "));
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(unageOnMedia({40}, failed), 2);
    EXPECT_TRUE(capture.contains("Error starting transaction in ArMgrHX::unageJobsOnMedia(): "));
}

}  // namespace
