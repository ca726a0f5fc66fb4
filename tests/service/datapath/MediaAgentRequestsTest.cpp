#include <atomic>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBQuery.h"
#include "platform/mm/ZKMMDBmediaGroupInfo.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/seams/Seams.h"
#include "service/datapath/MediaAgentRequestMsgs.h"
#include "tests/service/datapath/PowerOnClock.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

constexpr const char* kMa1 = "ma1.net*ma1*8400*8401";
constexpr const char* kMa2 = "ma2.net*ma2*8400*8401";
constexpr const char* kMa3 = "ma3.net*ma3*8400*8401";

std::string textOf(const char* text) { return text ? text : "(null)"; }

// A reply as the session delivered it: its status, its other numbers and its
// texts in field order, read while they were valid.
struct Answer {
    uint64_t code = 0;
    uint64_t status = ~0ull;
    std::vector<uint64_t> numbers;
    std::vector<std::string> texts;
};

Answer answerOf(uint64_t code, const void* data) {
    Answer a;
    a.code = code;
    switch (code) {
    case 0x0D000026: {
        const auto& r = *static_cast<const ZKA_GetMediaAgentResp_t*>(data);
        a.status = r.status;
        a.texts = {textOf(r.mediaAgent)};
        break;
    }
    case 0x0D00015B: {
        const auto& r = *static_cast<const ZKA_GetReplicationDataPathInfoResp_t*>(data);
        a.status = r.status;
        a.numbers = {static_cast<uint64_t>(r.copyId), static_cast<uint64_t>(r.copyFlags),
                     static_cast<uint64_t>(r.hostClientId)};
        a.texts = {textOf(r.hostName), textOf(r.mountPathName)};
        break;
    }
    case 0x0D00016D: {
        const auto& r = *static_cast<const ZKA_GetIndexMediaAgentForJobResp_t*>(data);
        a.status = r.status;
        a.numbers = {r.appId, r.indexTime, r.mediaAgentId};
        a.texts = {textOf(r.mediaAgentName)};
        break;
    }
    case 0x0D00016F: {
        const auto& r = *static_cast<const ZKA_GetRestoreMediaAgentResp_t*>(data);
        a.status = r.status;
        a.numbers = {r.unset1, r.unset2};
        a.texts = {textOf(r.mediaAgent), textOf(r.unsetText1), textOf(r.unsetText2)};
        break;
    }
    case 0x0D00017E: {
        const auto& r = *static_cast<const ZKA_GetAllRestoreMediaAgentsResp_t*>(data);
        a.status = r.status;
        a.numbers = {r.count};
        a.texts = {textOf(r.unsetText1), textOf(r.unsetText2)};
        for (uint32_t i = 0; i < r.count; ++i) {
            a.numbers.insert(a.numbers.end(), {r.entries[i].mediaAgentId, r.entries[i].one});
            a.texts.insert(a.texts.end(), {textOf(r.entries[i].mediaAgentName), textOf(r.entries[i].mangledHostName)});
        }
        break;
    }
    }
    return a;
}

// Subclient 500 (client 900) has data policy 10 (copies 101, 102, snapshot
// copy 103) and index policy 20 (copy 201); subclients 501 and 502 name policy
// 1, that is none; only 501 has a valid archive file, on policy 10. Archive
// file 600 of subclient 500 lies on copy 102, read through media agent 911;
// index file 700 of job 7000 on copy 101, through 910; job 7010 wrote the
// block-level index file 710.
class MediaAgentRequestsTest : public matest::MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, dataArchGrpID,"
            " logArchGrpID) VALUES (501, 900, 33, 1, 1, 'sc501', 1, 1), (502, 900, 33, 1, 1, 'sc502', 1, 1);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, isValid)"
            " VALUES (600, 'af600', 2, 10, 0, 500, 1, 1000, 40, 1), (610, 'af610', 2, 10, 0, 501, 1, 1000, 41, 1),"
            " (620, 'af620', 2, 40, 0, 502, 1, 1000, 42, 0), (700, 'i700', 2, 10, 0, 500, 2, 2000, 7000, 1),"
            " (710, 'b710', 2, 10, 0, 500, 6, 3000, 7010, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, encKeyType) VALUES"
            " (600, 2, 102, 1, 0), (700, 2, 101, 1, 0);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7001, 2, 301), (7100, 2, 300);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
            " VALUES (7001, 600, 2, 102, 1, 2), (7100, 700, 2, 101, 1, 2);"
            "INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (7001, 2, 4), (55, 2, 5)");
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t) {
            answers.push_back(answerOf(code, data));
        });
    }
    void TearDown() override { zk::seams::resetAll(); }

    // Every line logged, as "tag: text".
    std::vector<std::string> loggedLines() const {
        std::vector<std::string> lines;
        for (const auto& line : capture.lines()) lines.push_back(line.tag + ": " + line.text);
        return lines;
    }

    template <class Request>
    Answer post(uint64_t code, Request req) {
        answers.clear();
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        served.post(code, 0, &buffer);
        EXPECT_EQ(answers.size(), 1u) << std::hex << code;
        return answers.empty() ? Answer{} : answers[0];
    }

    static ZKA_GetMediaAgent110Req_t mediaAgentAsk(uint64_t appId, uint64_t copyId, uint64_t opType) {
        ZKA_GetMediaAgent110Req_t r;
        r.appId = appId;
        r.quadrelId = 2;
        r.copyId = copyId;
        r.jobId = 77;
        r.opType = opType;
        return r;
    }
    Answer askMediaAgent(ZKA_GetMediaAgent110Req_t r, bool version110 = false) {
        return version110 ? post(0x0D0001C6, r) : post(0x0D0000B9, static_cast<ZKA_GetMediaAgent50Req_t>(r));
    }
    Answer askRunningJobStream() {
        ZKA_GetMediaAgent110Req_t r = mediaAgentAsk(500, 101, 4);
        r.runningJobStream = 1;
        return askMediaAgent(r);
    }

    static ZKA_GetRestoreMediaAgentReq110_t restoreAsk(uint64_t archFileId = 600) {
        ZKA_GetRestoreMediaAgentReq110_t r;
        r.AFId = archFileId;
        r.quadrelId = 2;
        r.copyId = 102;
        r.jobId = 55;
        r.clientName = "client1";
        return r;
    }

    InProcessNetwork net{"client1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX served{&session};
    std::vector<Answer> answers;
};

// ---- The media agent of an operation ----

TEST_F(MediaAgentRequestsTest, TheMediaAgentOfAnOperationComesFromTheCopyThePolicyOrTheBlockLevelIndex) {
    // Subclient 501's older valid archive file 605 lies on the log policy 20 (media agent ma3).
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, isValid)"
        " VALUES (605, 'af605', 2, 20, 0, 501, 1, 900, 43, 1)");
    const struct {
        const char* what;
        uint64_t appId, copyId, opType, policyKind;
        uint64_t status;
        const char* mediaAgent;
        const char* line;
    } cases[] = {
        {"the data policy's default copy", 500, 0, 2, 0, 0, kMa1,
         "GetMediaAgent50Req: MediaAgent [ma1.net*ma1*8400*8401] for appId [500] CopyId [101][101]"},
        {"the copy the request names", 500, 102, 2, 0, 0, kMa2, nullptr},
        {"policy kind 4: the index policy", 500, 0, 2, 4, 0, kMa3, nullptr},
        {"an index operation: the snapshot copy's block-level index", 500, 0, 59, 0, 0, kMa3,
         "GetMediaAgent50Req: Got MediaAgent [ma3.net*ma3*8400*8401] for ArchGroupId [10] CopyId [103]"},
        {"opType 12 without a policy takes the newest valid archive file's", 501, 0, 12, 0, 0, kMa1, nullptr},
        {"opType 12 without a valid archive file", 502, 0, 12, 0, 3, "",
         "The subclient with appId [502] is not associated to a valid storage policy. opType [12]"},
        {"no policy and another operation", 501, 0, 2, 0, 3, "", nullptr},
        {"an unknown subclient", 999, 0, 2, 0, 2, "", "Failed to retrieve archive group for appId [999]."},
        {"an unknown copy", 500, 999, 2, 0, 2, "", "Error retrieving media agent information"},
        {"an unknown copy of an index operation", 500, 999, 65, 0, 2, "", "Error retrieving BCD Index media agent"},
        {"a copy too wide for its column", 500, 0x100000065, 59, 0, 2, "", "Error retrieving BCD Index media agent"},
    };
    for (const auto& c : cases) {
        for (bool version110 : {false, true}) {
            capture.clear();
            ZKA_GetMediaAgent110Req_t r = mediaAgentAsk(c.appId, c.copyId, c.opType);
            r.policyKind = c.policyKind;
            r.runningJobStream = c.opType == 59 ? 1 : 0;  // not looked at for index operations
            const Answer a = askMediaAgent(r, version110);
            EXPECT_EQ(a.status, c.status) << c.what;
            EXPECT_EQ(a.texts, std::vector<std::string>{c.mediaAgent}) << c.what;
            if (c.line) {
                EXPECT_TRUE(capture.contains(c.line)) << c.what;
            }
        }
    }
}

// A backup (operation 4) that names no copy is served by the default copy of
// the policy its job was started with. A job too wide for its column names no
// job: the subclient's own policy serves, never that of the job of its low half.
TEST_F(MediaAgentRequestsTest, ABackupTakesItsJobsPolicyAndAJobTooWideForItsColumnNamesNoJob) {
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId, dataPolicy) VALUES (77, 2, 500, 20),"
        " (-2147483643, 2, 500, 20)");
    const struct {
        const char* what;
        uint64_t jobId;
        const char* mediaAgent;
    } cases[] = {
        {"job 77 started with policy 20", 77, kMa3},
        {"a job too wide: subclient 500's policy 10", (1ull << 32) + 77, kMa1},
        // a job from 2^31 is the negative number its column holds, widened with its sign or not
        {"job 2^31 + 5 started with policy 20", 0x80000005, kMa3},
        {"job 2^31 + 5 widened with its sign", 0xFFFFFFFF80000005, kMa3},
    };
    for (const auto& c : cases) {
        for (bool version110 : {false, true}) {
            ZKA_GetMediaAgent110Req_t r = mediaAgentAsk(500, 0, 4);
            r.jobId = c.jobId;
            const Answer a = askMediaAgent(r, version110);
            EXPECT_EQ(a.status, 0u) << c.what;
            EXPECT_EQ(a.texts, std::vector<std::string>{c.mediaAgent}) << c.what;
        }
    }
}

// Running backup job 7001 of subclient 500 holds streams 1 (media group 80,
// media agent 910) and 2 (media group 81, 911) of copy 101.
TEST_F(MediaAgentRequestsTest, TheRunningJobsStreamInUseNamesTheMediaAgent) {
    Answer a = askRunningJobStream();
    EXPECT_EQ(a.status, 2u);
    EXPECT_TRUE(capture.contains("Error getting job for appId [500]"));

    // Job 7000 of the subclient runs in deployment 3, job 7002 of subclient 501 here: neither is the job asked
    // about.
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (7000, 3, 500), (7001, 2, 500),"
        " (7002, 2, 501)");
    capture.clear();
    a = askRunningJobStream();
    EXPECT_EQ(a.status, 2u);
    EXPECT_TRUE(capture.contains("No allocated stream was found for copy [101]"));

    sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES"
        " (1, 7001, 0, 501, 33), (2, 7001, 0, 502, 33);"
        "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, ClientId, DrivePoolId,"
        " MasterPoolId, MediaGroupId) VALUES (1, 101, 1, 300, 1, 910, 50, 60, 80), (2, 101, 2, 301, 1, 911, 51, 61, 81)");
    capture.clear();
    a = askRunningJobStream();
    EXPECT_EQ(a.status, 2u) << "streams, but none in use";
    EXPECT_FALSE(capture.contains("allocated stream"));
    EXPECT_EQ(ZKMMDBmediaGroupInfo::lastInUseFilter(), -1) << "read again whatever their marks";

    const struct {
        const char* inUse;
        const char* mediaAgent;
        const char* line;
    } cases[] = {
        {"RCID = 502", kMa2, "Got allocated stream (inuse = 1). MediaAgent [ma2.net*ma2*8400*8401] MediaGroup [81] on Copy [101]"},
        {"1 = 1", kMa1, "MediaGroup [80] on Copy [101]"},  // the first of several decides
    };
    for (const auto& c : cases) {
        sql(std::string("UPDATE MMResourceToJob SET InUse = 1 WHERE ") + c.inUse);
        capture.clear();
        a = askRunningJobStream();
        EXPECT_EQ(a.status, 0u) << c.inUse;
        EXPECT_EQ(a.texts, std::vector<std::string>{c.mediaAgent}) << c.inUse;
        EXPECT_TRUE(capture.contains(c.line)) << c.inUse;
    }
    EXPECT_EQ(catalog.scalar("SELECT SUM(InUse) FROM MMResourceToJob"), 2) << "the marks are only read";

    sql("DELETE FROM MMMediaGroup WHERE MediaGroupId = 80");
    capture.clear();
    a = askRunningJobStream();
    EXPECT_EQ(a.status, 2u);
    EXPECT_TRUE(capture.contains("Error retrieving media group information for mediaGroupId [80]"));

    sql("ALTER TABLE MMResourceToJob RENAME TO MMResourceToJobAway");
    capture.clear();
    a = askRunningJobStream();
    EXPECT_EQ(a.status, 2u);
    EXPECT_TRUE(capture.contains("Failed to get allocated stream for copy [101]"));
    sql("ALTER TABLE MMResourceToJobAway RENAME TO MMResourceToJob");
}

// ---- Replication data path and index media agent ----

TEST_F(MediaAgentRequestsTest, ReplicationDataPathOfACopy) {
    sql("UPDATE archGroupCopy SET flags = 67108865 WHERE id = 102;"
        "INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId, MountPathName) VALUES (5, 61, 1, "
        "'/repl/dest')");
    ZKA_GetReplicationDataPathInfoReq_t r;
    r.appId = 500;
    r.archGroupId = 10;
    r.copyId = 102;
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");  // the answer is logged
    ArchiveManagerHX::diagnosticLogging = -1;
    Answer a = post(0x0D00015A, r);
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_EQ(a.status, 0u);
    EXPECT_EQ(a.numbers, (std::vector<uint64_t>{102, 67108865, 911}));
    EXPECT_EQ(a.texts, (std::vector<std::string>{kMa2, "/repl/dest"}));
    EXPECT_TRUE(capture.contains("Returned copyId [102] copyFlags [67108865] hostClientId [911]"));

    // No data path and a database error answer alike, with the procedure's text.
    capture.clear();
    r.copyId = 999;
    a = post(0x0D00015A, r);
    EXPECT_EQ(a.status, 2u);
    EXPECT_EQ(a.numbers, (std::vector<uint64_t>{0, 0, 0}));
    EXPECT_EQ(a.texts, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(loggedLines(), std::vector<std::string>{
                                 "AMHX::GetReplicationDataPathInfo: AMHX::GetReplicationDataPathInfo()returned db error "
                                 "for appId [500] archGroupId [10] copyId [999]: no (more) rows"});

    capture.clear();
    r.copyId = 102;
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archReplcationDataPathInfo");
    EXPECT_EQ(post(0x0D00015A, r).status, 2u);
    EXPECT_EQ(loggedLines(), std::vector<std::string>{
                                 "AMHX::GetReplicationDataPathInfo: AMHX::GetReplicationDataPathInfo()returned db error "
                                 "for appId [500] archGroupId [10] copyId [102]: injected fault in "
                                 "archReplcationDataPathInfo"});
}

// Without a copy the policy's replication copy (type 9) of lowest precedence
// is taken: copy 105 (precedence 4) before copy 104 (5) of policy 10, copy 203
// of log policy 20, copy 2 of policy 1; without a policy, the subclient's data
// policy. Copy 105's default data path 12 comes after its path 10; of copy
// 203's two default paths 11 comes before 13; the folder is the first mount
// path of the drive pool's master pool (3 of pool 60, 5 before 6 of pool 61).
// Copy 1 is asked for by its id.
TEST_F(MediaAgentRequestsTest, ReplicationDataPathOfThePolicysReplicationCopy) {
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, type) VALUES"
        " (104, 10, 5, 'Repl-b', 1, 9), (105, 10, 4, 'Repl-a', 1, 9), (203, 20, 3, 'LogRepl', 1, 9),"
        " (2, 1, 1, 'P1Repl', 1, 9), (1, 20, 6, 'One', 1, 9);"
        "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag, SpareGroupId) VALUES"
        " (9, 104, 50, 910, 1, 0), (10, 105, 51, 911, 0, 0), (11, 203, 51, 911, 1, 0), (12, 105, 52, 912, 1, 0),"
        " (13, 203, 52, 912, 1, 0), (14, 2, 51, 911, 1, 0), (15, 1, 51, 910, 1, 0);"
        "INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId, MountPathName) VALUES"
        " (6, 61, 1, '/pool61/b'), (5, 61, 1, '/pool61/a'), (3, 60, 1, '/pool60/a')");
    const struct {
        int32_t archGroupId;
        uint64_t copyId, hostClientId;
        const char *host, *mountPath;
    } cases[] = {
        {10, 105, 912, kMa3, "/pool60/a"},
        {0, 105, 912, kMa3, "/pool60/a"},
        {20, 203, 911, kMa2, "/pool61/a"},
        {1, 2, 911, kMa2, "/pool61/a"},
    };
    for (const auto& c : cases) {
        ZKA_GetReplicationDataPathInfoReq_t r;
        r.appId = 500;
        r.archGroupId = c.archGroupId;
        r.copyId = 0;
        const Answer a = post(0x0D00015A, r);
        EXPECT_EQ(a.status, 0u) << c.archGroupId;
        EXPECT_EQ(a.numbers, (std::vector<uint64_t>{c.copyId, 0, c.hostClientId})) << c.archGroupId;
        EXPECT_EQ(a.texts, (std::vector<std::string>{c.host, c.mountPath})) << c.archGroupId;
    }
    ZKA_GetReplicationDataPathInfoReq_t r;
    r.appId = 500;
    r.archGroupId = 10;
    r.copyId = 1;
    EXPECT_EQ(post(0x0D00015A, r).numbers, (std::vector<uint64_t>{1, 0, 910}));
}

TEST_F(MediaAgentRequestsTest, IndexMediaAgentOfAJob) {
    const struct {
        int64_t jobId;
        uint64_t lastOfCycle, forBCD;
        uint64_t status;
        std::vector<uint64_t> numbers;
        const char* name;
    } cases[] = {
        {7000, 0, 0, 0, {500, 2000, 910}, "ma1"},
        {7000, 1, 0, 0, {500, 2500, 911}, "ma2"},  // the cycle's last index file: job 7020's
        {7000, 1, 1, 0, {500, 2500, 911}, "ma2"},  // no block-level file: the regular index
        {7010, 0, 1, 0, {500, 3000, 912}, "ma3"},  // the policy's snapshot copy media agent
        {7010, 0, 2, 2, {0, 0, 0}, ""},            // only 1 asks for the block-level index
        {9999, 0, 0, 2, {0, 0, 0}, ""},
    };
    // Job 7020 wrote the subclient's next index file, before any full backup, on volume 301 (through 911).
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, isValid,"
        " backupLevel) VALUES (720, 'i720', 2, 10, 0, 500, 2, 2500, 7020, 1, 2);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, encKeyType) VALUES (720, 2, 101, 1, 0);"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7200, 2, 301);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
        " VALUES (7200, 720, 2, 101, 1, 2)");
    for (const auto& c : cases) {
        ZKA_GetIndexMediaAgentForJobReq_t r;
        r.jobId = c.jobId;
        r.quadrelId = 2;
        r.bLastOfCycle = c.lastOfCycle;
        r.bForBCDIndex = c.forBCD;
        const Answer a = post(0x0D00016C, r);
        EXPECT_EQ(a.status, c.status) << c.jobId;
        EXPECT_EQ(a.numbers, c.numbers) << c.jobId;
        EXPECT_EQ(a.texts, std::vector<std::string>{c.name}) << c.jobId;
    }
}

// ---- Restore media agents ----

TEST_F(MediaAgentRequestsTest, TheRestoreMediaAgentInEachForm) {
    const std::vector<std::string> none{"", ""};
    Answer a = post(0x0D00016E, static_cast<ZKA_GetRestoreMediaAgentReq_t>(restoreAsk()));
    EXPECT_EQ(a.status, 0u);
    EXPECT_EQ(a.texts, (std::vector<std::string>{kMa2, "", ""}));
    EXPECT_EQ(a.numbers, (std::vector<uint64_t>{0, 0}));

    ZKA_GetRestoreMediaAgentReq110_t newest = restoreAsk(0);
    newest.appId = 500;
    newest.fileType = 1;
    a = post(0x0D00019B, newest);
    EXPECT_EQ(a.status, 0u) << "the subclient's newest archive file of the type";
    EXPECT_EQ(a.texts[0], kMa2);
    EXPECT_TRUE(capture.contains("Input Params appId[500], AFId[0] fileType[1] copyId[102] copyPrecedence[0]"));

    a = post(0x0D00017D, ZKA_GetAllRestoreMediaAgentsReq_t{restoreAsk()});
    EXPECT_EQ(a.status, 0u);
    EXPECT_EQ(a.numbers, (std::vector<uint64_t>{1, 911, 1}));
    EXPECT_EQ(a.texts, (std::vector<std::string>{"", "", "ma2", kMa2}));

    // An archive file that no copy holds: the chooser fails.
    const struct {
        uint64_t code;
        std::vector<uint64_t> numbers;
        std::vector<std::string> texts;
    } failures[] = {
        {0x0D00016E, {0, 0}, {"", "", ""}},
        {0x0D00019B, {0, 0}, {"", "", ""}},
        {0x0D00017D, {0}, {"", ""}},
    };
    for (const auto& f : failures) {
        const ZKA_GetRestoreMediaAgentReq110_t r = restoreAsk(9999);
        a = f.code == 0x0D00019B ? post(f.code, r)
            : f.code == 0x0D00016E ? post(f.code, static_cast<ZKA_GetRestoreMediaAgentReq_t>(r))
                                   : post(f.code, ZKA_GetAllRestoreMediaAgentsReq_t{r});
        EXPECT_EQ(a.status, 2u) << std::hex << f.code;
        EXPECT_EQ(a.numbers, f.numbers) << std::hex << f.code;
        EXPECT_EQ(a.texts, f.texts) << std::hex << f.code;
    }
}

// Media agent 911 is powered off; the test's clock moves only with the sleeps.
TEST_F(MediaAgentRequestsTest, Version110WaitsForAPoweredOffMediaAgentAndAsksTheChooserOnceMore) {
    matest::PowerOnClock clock(911);
    const struct {
        long long onlineAfter;
        uint64_t status;
        const char* mediaAgent;
    } cases[] = {{150, 0, kMa2}, {-1, 346, ""}};
    for (const auto& c : cases) {
        sql("UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 911");
        clock.micros = 0;
        clock.onlineAfter = c.onlineAfter;
        const Answer a = post(0x0D00019B, restoreAsk());
        EXPECT_EQ(a.status, c.status) << c.onlineAfter;
        EXPECT_EQ(a.texts[0], c.mediaAgent) << c.onlineAfter;
        EXPECT_GT(clock.micros.load(), 0u) << "the request waited";
    }

    // A job too wide for its column names no job to wait for: the answer says
    // powered off at once, never waiting as job 55.
    sql("UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 911");
    clock.micros = 0;
    clock.onlineAfter = 150;
    ZKA_GetRestoreMediaAgentReq110_t wide = restoreAsk();
    wide.jobId += 1ull << 32;
    EXPECT_EQ(post(0x0D00019B, wide).status, 346u);
    EXPECT_EQ(clock.micros.load(), 0u);

    // The first form does not wait: a powered-off media agent is a failure.
    sql("UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 911");
    clock.micros = 0;
    EXPECT_EQ(post(0x0D00016E, static_cast<ZKA_GetRestoreMediaAgentReq_t>(restoreAsk())).status, 2u);
    EXPECT_EQ(clock.micros.load(), 0u);
}

// A chosen media agent whose client has no network host name cannot be
// reached: the answer is a failure, not an empty name with status 0.
TEST_F(MediaAgentRequestsTest, AMediaAgentWithoutANetworkHostNameIsNoAnswer) {
    sql("UPDATE APP_Client SET net_hostname = '' WHERE id = 911;"
        "INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId, MountPathName) VALUES (5, 61, 1, '/d');"
        "INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (7001, 2, 500);"
        "INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES (2, 7001, 1, 502, 33);"
        "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, ClientId, DrivePoolId,"
        " MasterPoolId, MediaGroupId) VALUES (2, 101, 2, 301, 1, 911, 51, 61, 81)");
    ZKA_GetReplicationDataPathInfoReq_t replication;
    replication.appId = 500;
    replication.archGroupId = 10;
    replication.copyId = 102;
    const Answer replies[] = {
        askRunningJobStream(),
        post(0x0D00015A, replication),
        post(0x0D00016E, static_cast<ZKA_GetRestoreMediaAgentReq_t>(restoreAsk())),
        post(0x0D00019B, restoreAsk()),
        post(0x0D00017D, ZKA_GetAllRestoreMediaAgentsReq_t{restoreAsk()}),
    };
    for (const Answer& a : replies) {
        EXPECT_EQ(a.status, 2u) << std::hex << a.code;
        EXPECT_EQ(a.texts[0], "") << std::hex << a.code;
    }
    EXPECT_TRUE(capture.contains("Failed to get the network host name of media agent [911]"));
}

}  // namespace
