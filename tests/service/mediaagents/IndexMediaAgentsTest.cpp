/*
 * Checks how the media agent for index data is found from three starting points: a job's index
 * archive files, a copy or the snapshot copy of a policy, and a subclient. The job tests follow a
 * chain of rows from the archive file over its file copy and first chunk to a volume, where volume
 * 300 leads to media agent 910 and volume 301 to 911, so the agent returned shows which chunk was
 * picked. The subclient tests go through the policy, a stored procedure, or the subclient's index
 * files when it has no policy. The drive pool switch is kept once per process, so a changed
 * setting takes effect after resetOnceValues.
 */
#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/log/EvMessageContainer.h"
#include "service/mediaagents/DrivePoolMediaAgentSetting.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace {

using matest::MediaAgentTest;

// Index archive files of subclient 500 (policy 10): job 7000 wrote the full
// index file 700, jobs 7001 and 7002 the incremental ones 701 and 702, job
// 7003 the next full one 703; each has a first chunk on copy 101 (700 on
// volume 300, the others on volume 301). Job 7010 wrote the block-level index
// file 710; job 7020 an index file without chunks.
class ArchInfoTest : public MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        // Creation times rise with the ids, and backupLevel 1 marks the full files, so the cycle
        // of job 7000 runs from 2000 up to the next full at 2300. File 710 has neither a file copy
        // nor a chunk here, so the agent expected for job 7010 cannot come from a volume.
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, "
            "isValid)"
            " VALUES (700, 'i700', 2, 10, 500, 2, 2000, 7000, 1, 1), (701, 'i701', 2, 10, 500, 2, 2100, 7001, 2, 1),"
            " (702, 'i702', 2, 10, 500, 2, 2200, 7002, 2, 1), (703, 'i703', 2, 10, 500, 2, 2300, 7003, 1, 1),"
            " (710, 'b710', 2, 10, 500, 6, 3000, 7010, 1, 1), (720, 'i720', 2, 10, 500, 2, 3100, 7020, 1, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (700, 2, 101, 1),"
            " (701, 2, 101, 1), (702, 2, 101, 1), (703, 2, 101, 1), (720, 2, 101, 1);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7100, 2, 300), (7101, 2, 301), (7102, 2, 301),"
            " (7103, 2, 301);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
            " VALUES (7100, 700, 2, 101, 1, 2), (7101, 701, 2, 101, 1, 2), (7102, 702, 2, 101, 1, 2),"
            " (7103, 703, 2, 101, 1, 2);");
    }

    // The deployment is fixed at 2, so rows that tests add under deployment 3 are there to be
    // passed over. The result goes to the caller's object, so the caller decides whether a call
    // starts from a new one.
    int info(uint64_t job, bool lastOfCycle, bool forBCD, GetArchInfoByJobRet_t& ret) {
        GetArchInfoByJobArgs_t args;
        args.quadrelId = 2;
        args.jobId = job;
        args.lastOfCycle = lastOfCycle;
        args.forBCDIndex = forBCD;
        return hx.getArchInfoByJob(&args, &ret);
    }
};

TEST_F(ArchInfoTest, IndexMediaAgentIsFoundThroughTheArchiveFilesOfTheJob) {
    struct Case {
        const char* what;
        uint64_t job;
        bool lastOfCycle, forBCD;
        int indexTime;
        int mediaAgentId;
        const char* name;
    };
    // For job 7000 with lastOfCycle the search moves from 700 to 702: 703 at 2300 is the next
    // full, so 2200 is the last time before it, and chunk 7102 lies on volume 301, which gives
    // 911. With forBCD job 7010 has a file of type 6, while job 7000 has none and falls back to
    // its regular file 700.
    const Case cases[] = {
        {"the job's own index file on its volume", 7000, false, false, 2000, 910, "ma1"},
        {"the last index file before the next full backup", 7000, true, false, 2200, 911, "ma2"},
        {"a job's block-level index: the policy's snapshot copy media agent", 7010, false, true, 3000, 912, "ma3"},
        {"last of cycle keeps the job's own block-level file", 7010, true, true, 3000, 912, "ma3"},
        {"no block-level file: the regular index", 7000, false, true, 2000, 910, "ma1"},
    };
    for (const Case& c : cases) {
        // A new result per case, so that a time or a name of the case before cannot pass as the
        // answer.
        GetArchInfoByJobRet_t ret;
        ASSERT_EQ(info(c.job, c.lastOfCycle, c.forBCD, ret), 0) << c.what;
        EXPECT_EQ(ret.quadrelId, 2) << c.what;
        EXPECT_EQ(ret.appId, 500) << c.what;
        EXPECT_EQ(ret.indexTime, c.indexTime) << c.what;
        EXPECT_EQ(ret.mediaAgentId, c.mediaAgentId) << c.what;
        EXPECT_STREQ(ret.mediaAgentName, c.name) << c.what;
    }
}

// Which index file answers: each case adds archive files that the job's own
// file, or the last one of its cycle, must or must not be. Each added file of
// deployment d has a copy on copy 101 of that deployment and a chunk there on
// volume 300 (media agent 910). Job 7003's cycle ends before the full 720.
TEST_F(ArchInfoTest, TheIndexFileIsTheJobsOwnOrItsCyclesLastRegularOne) {
    // The last argument makes the archive file invalid while its file copy stays valid, so such a
    // case depends on the file's own validity alone.
    const auto file = [](int id, int appId, int quadrelId, int fileType, int level, int cTime, int jobId,
                         int isValid = 1) {
        // The chunk id is ten times the file id, so file 730 gets chunk 7300. No case may use an
        // id from 710 to 710, as its chunk 7100 belongs to the fixture.
        const std::string f = std::to_string(id), q = std::to_string(quadrelId), chunk = std::to_string(id * 10);
        return "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
               " isValid) VALUES (" + f + ", 'f" + f + "', " + q + ", 10, " + std::to_string(appId) + ", " +
               std::to_string(fileType) + ", " + std::to_string(cTime) + ", " + std::to_string(jobId) + ", " +
               std::to_string(level) + ", " + std::to_string(isValid) + ");"
               "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (" + f + ", " + q +
               ", 101, 1);"
               "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (" + chunk + ", " + q + ", 300);"
               "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
               " chunkQuadrelId) VALUES (" + chunk + ", " + f + ", " + q + ", 101, 1, " + q + ");";
    };
    // Subclient 501's index file of job id + 6300 (created at 2500), its copies
    // {deployment, copy, valid} and chunks {id, deployment, copy, number, chunk
    // deployment, volume}; copy 105 of policy 30 is a transitive copy 1.
    const auto pickFile = [](int id, std::vector<std::array<int, 3>> copies,
                             std::vector<std::array<int, 6>> chunks) {
        const std::string f = std::to_string(id);
        // File 761 thus belongs to job 7061, which is the job its case passes to the lookup.
        std::string text = "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId,"
                           " backupLevel, isValid) VALUES (" + f + ", 'f" + f + "', 2, 10, 501, 2, 2500, " +
                           std::to_string(id + 6300) + ", 1, 1);";
        for (const auto& c : copies)
            text += "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (" + f + ", " +
                    std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ");";
        // One entry writes a chunk and its mapping. The chunk's own deployment is k[4] and the
        // file's is k[1]; they differ for file 767, a file of deployment 2 whose chunk lies in
        // deployment 3.
        for (const auto& k : chunks)
            text += "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (" + std::to_string(k[0]) + ", " +
                    std::to_string(k[4]) + ", " + std::to_string(k[5]) + ");"
                    "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
                    " chunkQuadrelId) VALUES (" + std::to_string(k[0]) + ", " + f + ", " + std::to_string(k[1]) +
                    ", " + std::to_string(k[2]) + ", " + std::to_string(k[3]) + ", " + std::to_string(k[4]) + ");";
        return text;
    };
    // Copy 105 has copy number 1 like a first copy, but it is of type 5. For file 763 the chunk on
    // it has the lower id, 7629, and still the chunk on copy 102 has to be chosen.
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, type) VALUES (105, 30, 1, 'Transit', 1, 5)");
    struct Case {
        const char* what;
        // SQL that is run before the lookup; the statements at the end of the loop take its rows
        // away again.
        std::string arrange;
        uint64_t job;
        bool lastOfCycle, forBCD;
        int indexTime, mediaAgentId;
    };
    // Added files often lie on the same agent as the right one, so the index time tells them
    // apart: 2050 or 1900 instead of 2000 for job 7000. For job 7003 the right file 703 lies at
    // 2300 on 911, and a wrong one would give 910. File 708 has the same time 2300 as 703 and is
    // the later id; there 910 is expected, so 708 has to win the tie.
    const Case cases[] = {
        {"a newer index file of the job in deployment 3", file(730, 500, 3, 2, 2, 2050, 7000), 7000, false, false,
         2000, 910},
        {"a newer data file of the job", file(731, 500, 2, 1, 2, 2050, 7000), 7000, false, false, 2000, 910},
        {"a newer block-level index file of the job", file(732, 500, 2, 6, 2, 2050, 7000), 7000, false, false, 2000,
         910},
        {"a newer index file of the job that is not valid", file(733, 500, 2, 2, 2, 2050, 7000, 0), 7000, false,
         false, 2000, 910},
        {"an older index file of the job", file(734, 500, 2, 2, 2, 1900, 7000), 7000, false, false, 2000, 910},
        {"an older index file of the job whose chunk has a lower id, on another volume",
         "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
         " isValid) VALUES (735, 'f735', 2, 10, 500, 2, 1900, 7000, 2, 1);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (735, 2, 101, 1);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7050, 2, 301);"
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
         " VALUES (7050, 735, 2, 101, 1, 2)",
         7000, false, false, 2000, 910},
        {"another subclient's file in the cycle", file(705, 501, 2, 2, 2, 2400, 7005), 7003, true, false, 2300, 911},
        {"a file of deployment 3 in the cycle", file(706, 500, 3, 2, 2, 2400, 7006), 7003, true, false, 2300, 911},
        {"a file written before the job's", file(707, 500, 2, 2, 2, 2250, 7007), 7003, true, false, 2300, 911},
        {"a file written with the job's", file(708, 500, 2, 2, 2, 2300, 7008), 7003, true, false, 2300, 910},
        {"a file of the cycle that is not valid", file(709, 500, 2, 2, 2, 2400, 7009, 0), 7003, true, false, 2300,
         911},
        {"no next full: the cycle's newest file", "UPDATE archFile SET isValid = 0 WHERE id = 720;" +
             file(711, 500, 2, 2, 2, 2400, 7011), 7003, true, false, 2400, 910},
        {"block-level: regular and block-level files after it",
         file(715, 500, 2, 2, 2, 3050, 7015) + file(716, 500, 2, 6, 2, 3060, 7016), 7010, true, true, 3000, 912},
        {"a file on its second copy only",
         "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
         " isValid) VALUES (760, 'f760', 2, 10, 501, 2, 2500, 7060, 1, 1);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (760, 2, 102, 1);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7600, 2, 300);"
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
         " VALUES (7600, 760, 2, 102, 1, 2)",
         7060, false, false, 2500, 910},
        {"a file on its second copy, the same id of deployment 3 on its first",
         pickFile(761, {{2, 102, 1}, {3, 101, 1}}, {{7610, 2, 102, 1, 2, 300}}), 7061, false, false, 2500, 910},
        {"a file on its second copy, on its first not validly",
         pickFile(762, {{2, 101, 0}, {2, 102, 1}}, {{7620, 2, 102, 1, 2, 300}, {7621, 2, 101, 1, 2, 301}}), 7062,
         false, false, 2500, 910},
        {"a file on its second copy and on a transitive copy 1",
         pickFile(763, {{2, 105, 1}, {2, 102, 1}}, {{7630, 2, 102, 1, 2, 300}, {7629, 2, 105, 1, 2, 301}}), 7063,
         false, false, 2500, 910},
        {"a file on copies 1 and 2, the lower chunk id on copy 2",
         pickFile(764, {{2, 101, 1}, {2, 102, 1}}, {{7650, 2, 101, 1, 2, 300}, {7640, 2, 102, 1, 2, 301}}), 7064,
         false, false, 2500, 910},
        {"a chunk of the same file id of deployment 3",
         pickFile(765, {{2, 101, 1}}, {{7660, 2, 101, 1, 2, 300}, {7655, 3, 101, 1, 3, 301}}), 7065, false, false,
         2500, 910},
        {"chunks 1 and 2, and a later chunk 1",
         pickFile(766, {{2, 101, 1}}, {{7680, 2, 101, 1, 2, 300}, {7670, 2, 101, 2, 2, 301},
                                       {7690, 2, 101, 1, 2, 301}}),
         7066, false, false, 2500, 910},
        {"a chunk of deployment 3 whose id deployment 2 has too",
         pickFile(767, {{2, 101, 1}}, {{7700, 2, 101, 1, 3, 300}}) +
             "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7700, 2, 301);",
         7067, false, false, 2500, 910},
    };
    for (const Case& c : cases) {
        // The arrangement goes in on top of the fixture's rows, which the cleanup of the previous
        // round has left in place.
        sql(c.arrange);
        GetArchInfoByJobRet_t ret;
        EXPECT_EQ(info(c.job, c.lastOfCycle, c.forBCD, ret), 0) << c.what;
        EXPECT_EQ(ret.indexTime, c.indexTime) << c.what;
        // All files from 760 on have the time 2500, so there the agent alone shows the choice. For
        // file 764 chunk 7650 on copy 101 beats the lower 7640 on copy 102, so the copy ranks
        // before the chunk id. For file 766 chunk number 1 is wanted, which rules out 7670, and of
        // 7680 and 7690 the lower id answers.
        EXPECT_EQ(ret.mediaAgentId, c.mediaAgentId) << c.what;
        // Removes what the case added, or a leftover file could answer the next case. Files 710
        // and 720 are kept because job 7010 and the end of job 7003's cycle depend on them.
        // Validity goes back to 1 since one case turns 720 off. Chunks are removed by naming the
        // four to keep, as the added ids follow no single range.
        sql("DELETE FROM archFile WHERE id >= 704 AND id NOT IN (710, 720); UPDATE archFile SET isValid = 1;"
            "DELETE FROM archFileCopy WHERE archFileId >= 704; DELETE FROM archChunkMapping WHERE archFileId >= 704;"
            "DELETE FROM archChunk WHERE id NOT IN (7100, 7101, 7102, 7103)");
    }
}

TEST_F(ArchInfoTest, JobsWithoutIndexDataAndFailures) {
    GetArchInfoByJobRet_t ret;
    // Job 7020 has an index file but no chunk, and job 9999 has no file at all; both end with
    // status 1.
    EXPECT_EQ(info(7020, false, false, ret), 1);
    EXPECT_EQ(info(9999, false, true, ret), 1);
    EXPECT_EQ(ret.appId, 0) << "a block-level row without a file names no subclient";
    // The line shows bForBCDIndex [0] although the block-level index was asked for, because it
    // reports the second search, the one for the regular index.
    EXPECT_TRUE(
        capture.contains("ArchIndexInfoByJob returns no data for jobID [9999] quadrelId [2] bLastOfCycle [0] "
                         "bForBCDIndex [0]"));

    // A failed read gives 2, so a caller can tell it from status 1, a job without index data.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    EXPECT_EQ(info(7000, false, false, ret), 2);
    // The regular index read after a missing block-level one fails the same way.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2005);
    EXPECT_EQ(info(7000, false, true, ret), 2);
    // A job too wide for its column names no job, never job 7000.
    GetArchInfoByJobRet_t wide;
    EXPECT_EQ(info(7000 + (uint64_t{1} << 32), false, false, wide), 1);
    EXPECT_EQ(wide.indexTime, 0);

    sql("UPDATE MMHost SET OfflineReason = 1 WHERE ClientId = 910");
    GetArchInfoByJobRet_t offline;
    EXPECT_EQ(info(7000, false, false, offline), 2);
    EXPECT_EQ(offline.messageId, 0x3E000079);  // the event of an offline media agent (357)
    EXPECT_EQ(offline.mediaAgentId, 0);
    // The time is filled in although the call failed: the index file was found, and then its media
    // agent could not be used.
    EXPECT_EQ(offline.indexTime, 2000);

    // The offline reason is taken back in the same statement, so the switched-off state is the one
    // reason left to report.
    sql("UPDATE MMHost SET OfflineReason = 0, MMHostEnabled = 0 WHERE ClientId = 910");
    GetArchInfoByJobRet_t switchedOff;
    EXPECT_EQ(info(7000, false, false, switchedOff), 2);
    EXPECT_EQ(switchedOff.messageId, 0x3E0000AC);  // the event of a media agent switched off (383)
}

TEST_F(ArchInfoTest, LongMediaAgentNamesAreCutTo256Characters) {
    sql("UPDATE APP_Client SET name = '" + std::string(300, 'x') + "' WHERE id = 910");
    GetArchInfoByJobRet_t ret;
    ASSERT_EQ(info(7000, false, false, ret), 0);
    // strlen leaves out the terminator, so the name field holds at least 257 characters.
    EXPECT_EQ(std::strlen(ret.mediaAgentName), 256u);
}

TEST_F(MediaAgentTest, BlockLevelIndexMediaAgentOfACopyOrOfThePolicysSnapshotCopy) {
    // The snapshot copy's default data path wins over a later one with another flag bit.
    sql("INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (8, 103, 0, 911, 2)");
    int id = 0;
    std::string name, mangled;
    // Copy 0 leaves the copy to the policy, which for policy 10 is its snapshot copy 103, served
    // by 912.
    ASSERT_EQ(hx.getBCDIndexMediaAgent(10, 0, id, name, mangled), 0);
    EXPECT_EQ(id, 912);
    EXPECT_EQ(name, "ma3");
    EXPECT_EQ(mangled, "ma3.net*ma3*8400*8401");

    struct Case {
        const char* what;
        int policy, copy, status;
    };
    // A copy id is not looked up as such: copy 999 gives 2 for the missing data path, where an
    // unknown policy gives 100. Policy 1 with copy 0 counts as having neither and gives 3.
    const Case failures[] = {
        {"neither policy nor copy", 1, 0, 3},
        {"a policy that does not exist", 77, 0, 100},
        {"a policy without a snapshot copy", 40, 0, 2},
        {"a copy without data path", 10, 999, 2},
    };
    for (const Case& c : failures) {
        // The start value -5 is no id in the catalogue, so finding it again proves that a failing
        // call leaves the output id alone. Callers therefore have to check the status before they
        // use the id.
        int untouched = -5;
        EXPECT_EQ(hx.getBCDIndexMediaAgent(c.policy, c.copy, untouched, name, mangled), c.status) << c.what;
        EXPECT_EQ(untouched, -5) << c.what;
    }
}

TEST(DrivePoolMediaAgentSetting, OnOnlyForAValueBeginningWithY) {
    using amhx::mediaagents::parseUseDrivePoolMA;
    EXPECT_TRUE(parseUseDrivePoolMA("y"));
    EXPECT_TRUE(parseUseDrivePoolMA("Yes"));
    EXPECT_FALSE(parseUseDrivePoolMA("no"));
    // A numeric 1 does not turn the switch on; the first letter decides, in either case.
    EXPECT_FALSE(parseUseDrivePoolMA("1"));
    EXPECT_FALSE(parseUseDrivePoolMA(""));
    // Null is a permitted argument and counts as off, as the empty text does.
    EXPECT_FALSE(parseUseDrivePoolMA(nullptr));
}

// The switch is read once per process, and all of the concurrent first
// callers see the same value; resetting the once-per-process values reads it
// again.
TEST_F(MediaAgentTest, DrivePoolSwitchIsReadOnceForConcurrentFirstCallers) {
    // Has to be set before the threads start, because the first read fixes the value.
    zk::settings::set("EventManager", "sUseDrivePoolMA", "Yes");
    // Copy 102 runs through pool 51, which now has client 912 and an NDMP host. With the switch on
    // the answer is therefore 912 instead of the data path's own 911. Pool 50, behind copy 101,
    // has no NDMP host and serves as the counterexample.
    sql("UPDATE MMDrivePool SET ClientId = 912, NDMPHostId = 5 WHERE DrivePoolId = 51;"
        "UPDATE MMDrivePool SET NDMPHostId = 0 WHERE DrivePoolId = 50");
    // Sized before the threads start, so the elements stay in place, and each thread writes its
    // own element without a lock.
    std::vector<int> chosen(8, 0);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop goes on changing it while threads are
    // already running.
    for (size_t i = 0; i < chosen.size(); ++i)
        threads.emplace_back([&chosen, i] {
            // Each thread has its own manager, so the callers meet at the process-wide switch and
            // not at the members of a shared object.
            ArchiveManagerHX own(nullptr);
            std::string name, mangled;
            own.getBCDIndexMediaAgent(10, 102, chosen[i], name, mangled);
        });
    // All threads are joined before the results are read; reading earlier would race with their
    // writes.
    for (auto& thread : threads) thread.join();
    for (int id : chosen) EXPECT_EQ(id, 912);
    zk::settings::set("EventManager", "sUseDrivePoolMA", "no");
    int id = 0;
    std::string name, mangled;
    ASSERT_EQ(hx.getBCDIndexMediaAgent(10, 102, id, name, mangled), 0);
    EXPECT_EQ(id, 912) << "the switch is not read again";
    ASSERT_EQ(hx.getBCDIndexMediaAgent(10, 101, id, name, mangled), 0);
    EXPECT_EQ(id, 910) << "a drive pool without an NDMP host keeps the data path's media agent";
    // Drops the kept value, so the setting of "no" made above takes effect with the next call.
    zk::settings::resetOnceValues();
    ASSERT_EQ(hx.getBCDIndexMediaAgent(10, 102, id, name, mangled), 0);
    EXPECT_NE(id, 912) << "read again after the reset: off";
    // The value is read into 16 bytes: one of 16 characters does not fit and leaves the switch off.
    for (const auto& [value, on] : {std::pair{"y23456789012345", true}, std::pair{"y234567890123456", false}}) {
        zk::settings::set("EventManager", "sUseDrivePoolMA", value);
        // Needed in each round, or the second value would be judged by the switch kept from the
        // first.
        zk::settings::resetOnceValues();
        ASSERT_EQ(hx.getBCDIndexMediaAgent(10, 102, id, name, mangled), 0);
        EXPECT_EQ(id == 912, on) << value;
    }
    // With the switch on, the data path's drive pool gone: no media agent.
    zk::settings::set("EventManager", "sUseDrivePoolMA", "Yes");
    zk::settings::resetOnceValues();
    sql("DELETE FROM MMDrivePool WHERE DrivePoolId = 51");
    // With the switch on the lookup needs the drive pool row to decide, so without it the call
    // fails instead of falling back to the data path's agent.
    EXPECT_EQ(hx.getBCDIndexMediaAgent(10, 102, id, name, mangled), 2);
    zk::settings::erase("EventManager", "sUseDrivePoolMA");
}

// Answers in place of the stored procedure with one row whose first value is the code 7. It
// returns 0, so the call itself succeeds and the handler has to judge the code in the row.
int copyProcedureAnswers7(zk::db::ProcCall& call) {
    call.yield({7LL, 10LL, 101LL, 900LL});
    return 0;
}

TEST_F(MediaAgentTest, IndexMediaAgentOfASubclientThroughItsPolicyOrTheIndexCopyProcedure) {
    GetMediaAgentArgsHX_t args;
    args.appId = 500;
    // This is a copy precedence: 2 stands for copy 102 of the policy, whose data path leads to
    // 911.
    args.copy = 2;
    GetMediaAgentRetHX_t viaPolicy;
    ASSERT_EQ(hx.getIndexMediaAgent(&args, &viaPolicy), 0);
    EXPECT_EQ(viaPolicy.mediaAgentId, 911u);

    GetMediaAgentRetHX_t viaProcedure;
    ASSERT_EQ(hx.getRegularOrBCDIndexMediaAgent(&args, &viaProcedure), 0);
    EXPECT_EQ(viaProcedure.mediaAgentId, 911u);

    struct Case {
        const char* what;
        uint64_t appId, precedence;
        int status;
    };
    // The last id has 500 in its low 32 bits, so a shortened id would find the real subclient and
    // succeed with 911. Precedence 9 belongs to no copy of the policy and has a status of its own,
    // 56.
    const Case cases[] = {{"no copy of the precedence", 500, 9, 56},
                          {"no policy", 501, 1, 3},
                          {"a subclient too wide for its column, never 500", (uint64_t{1} << 32) + 500, 2, 2}};
    for (const Case& c : cases) {
        GetMediaAgentArgsHX_t bad;
        bad.appId = c.appId;
        bad.copy = c.precedence;
        GetMediaAgentRetHX_t none;
        EXPECT_EQ(hx.getRegularOrBCDIndexMediaAgent(&bad, &none), c.status) << c.what;
        EXPECT_EQ(none.mediaAgentId, 0u) << c.what;
    }
    // A failing call gives 2, the same status as the unexpected answer tested next.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "GetCopyForRegularOrBCDIndexMA");
    GetMediaAgentRetHX_t failed;
    EXPECT_EQ(hx.getRegularOrBCDIndexMediaAgent(&args, &failed), 2);
    {
        // Any other answer of the procedure is a failure, not its own code.
        zk::test::ProcedureStandIn otherAnswer("GetCopyForRegularOrBCDIndexMA", &copyProcedureAnswers7);
        GetMediaAgentRetHX_t refused;
        EXPECT_EQ(hx.getRegularOrBCDIndexMediaAgent(&args, &refused), 2);
        EXPECT_EQ(refused.mediaAgentId, 0u);
    }
    // The fault names no procedure, so it strikes the next fetch, which here is the read of the
    // subclient's policy.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    GetMediaAgentRetHX_t noPolicyRead;
    EXPECT_EQ(hx.getIndexMediaAgent(&args, &noPolicyRead), 2) << "the subclient's policy not read";
}

// A subclient without a policy is served by the media agent of the policy
// that holds its latest index archive file; without any index file anywhere
// the search's miss is passed on.
TEST_F(MediaAgentTest, IndexMediaAgentWithoutPolicyFollowsItsIndexArchiveFiles) {
    // Both policy columns are 0, so neither gives the lookup a policy to start from.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, subclientName, dataArchGrpID, logArchGrpID) VALUES"
        " (501, 900, 33, 'nopolicy', 0, 0)");
    GetMediaAgentArgsHX_t args;
    args.appId = 501;
    GetMediaAgentRetHX_t none;
    EvMessageContainer reason;
    none.messages = &reason;
    // The fault is tied to the diagnosing procedure and not to the search, so the search still
    // ends in its ordinary miss with status 100, and the fault shows in the id of the reason.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileByTimeDiagnose");
    EXPECT_EQ(hx.getIndexMediaAgent(&args, &none), 100);
    EXPECT_TRUE(capture.contains("Error retrieving any index archive files."));
    EXPECT_EQ(none.mediaAgentId, 0u);
    EXPECT_EQ(reason.GetMessageID(), 2);  // the miss was diagnosed, and the diagnosis failed

    // Its own index file counts before a newer one of another subclient (in policy 20, served by 912).
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (750, 'i750', 2, 10, 501, 2, 1000, 7500, 1, 1), (751, 'i751', 2, 20, 500, 2, 2000, 7510, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (750, 2, 101, 1),"
        " (751, 2, 201, 1);");
    GetMediaAgentRetHX_t ret;
    ASSERT_EQ(hx.getIndexMediaAgent(&args, &ret), 0);
    // File 750 (time 1000) is older than 751 (2000) but belongs to subclient 501, and it lies in
    // policy 10, which gives 910. Choosing by time alone would give 912.
    EXPECT_EQ(ret.mediaAgentId, 910u);
    // A copy precedence that holds none of its index files widens to any copy first.
    args.copy = 9;
    GetMediaAgentRetHX_t anyCopy;
    ASSERT_EQ(hx.getIndexMediaAgent(&args, &anyCopy), 0);
    // An answer of 912 would mean that the search had moved on to the other subclient's file 751
    // before it gave up the precedence.
    EXPECT_EQ(anyCopy.mediaAgentId, 910u);
    // Policy 1 is no policy either: the index files still lead.
    sql("INSERT INTO archGroup (id, name, defaultCopy, type) VALUES (1, 'SP-None', 0, 1);"
        "UPDATE APP_Application SET dataArchGrpID = 1, logArchGrpID = 1 WHERE id = 501");
    // Taking the precedence back leaves policy 1 as the one thing that differs from the first
    // successful lookup.
    args.copy = 0;
    GetMediaAgentRetHX_t policyOne;
    ASSERT_EQ(hx.getIndexMediaAgent(&args, &policyOne), 0);
    EXPECT_EQ(policyOne.mediaAgentId, 910u);
}

}  // namespace
