// The pipelines that data movers of versions 70 and 80 ask for, through post
// with the reply read while it is sent.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/seams/Seams.h"
#include "service/datapath/PipelineInfoOldMsgs.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

constexpr uint64_t kBackupJob = 7001;
constexpr uint64_t kRestoreJob = 55;
// The reply status expected when version 80 meets a stream whose media agent id is 0.
constexpr uint64_t kOutOfMemory = 0x1000000A;

// Either version's reply, its texts copied while they were valid.
struct Answer {
    uint64_t replyCode = 0;
    size_t length = 0;
    // The text pointers in this copy are not to be read after the reply has been sent; tests use
    // the strings below for texts and the head for numbers.
    PipelineInfoOldRespHead head;
    // The first two exist in version 80 only and stay 0 for a version 70 reply.
    uint64_t SIBlockSizeKB = 0, singleInstanceLevel = 0, respFlags = 0, status = 0;
    std::string archGroupName, mediaAgentName, srcInterface, srcClientName, destInterface, destClientName;
};

// A null text is reported as a failure but read as empty, so the remaining fields can still be
// checked.
std::string copied(const char* text) {
    EXPECT_NE(text, nullptr) << "a reply text is never a null pointer";
    return text ? text : "";
}

template <class Resp>
void read(const void* data, size_t length, Answer& answer) {
    Resp reply;
    // Copies no more than was sent and no more than the record holds. The length as sent is kept
    // separately, and ask compares it with the exact record size.
    std::memcpy(static_cast<void*>(&reply), data, std::min(length, sizeof(Resp)));
    answer.length = length;
    answer.head = reply.head;
    answer.respFlags = reply.respFlags;
    answer.status = reply.status;
    // The version 70 record lacks these two fields, so the branch has to be dropped at compile
    // time for it; a plain if would not compile.
    if constexpr (std::is_same_v<Resp, ZKA_GetPipelineInfo80Resp_t>) {
        answer.SIBlockSizeKB = reply.SIBlockSizeKB;
        answer.singleInstanceLevel = reply.singleInstanceLevel;
    }
    const PipelineInfoOldRespHead& h = reply.head;
    answer.archGroupName = copied(h.archGroupName);
    answer.mediaAgentName = copied(h.mediaAgentName);
    answer.srcInterface = copied(h.srcInterface);
    answer.srcClientName = copied(h.pipelineSrcClientName);
    answer.destInterface = copied(h.destInterface);
    answer.destClientName = copied(h.pipelineDestClientName);
}

// Subclient 500 of client1 (900) on policy 10, default copy 101. Backup job
// 7001 holds, under client token 33, stream 1 of copy 101 (resource 501, media
// agent 910 "ma1") and stream 2 (502, 911 "ma2"); client1 and ma1 have the
// interface pair c-eth0/m-eth0, with ma2 the network host names serve. Archive
// file 600 (deployment 2) is readable on copy 102 through ma2.
class OldPipelineTest : public matest::MediaAgentTest {
protected:
    void SetUp() override {
        // Runs first, since the rows below go into the catalogue that the base fixture sets up.
        MediaAgentTest::SetUp();
        sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES"
            " (1, 7001, 0, 501, 33), (2, 7001, 0, 502, 33);"
            "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, DriveId, ClientId, DrivePoolId,"
            " MasterPoolId, MediaGroupId) VALUES (1, 101, 1, 300, 1, 0, 910, 50, 60, 80),"
            " (2, 101, 2, 301, 1, 0, 911, 51, 61, 81);"
            "INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive, useCount_h)"
            " VALUES (1, 900, 'c-eth0', 910, 'm-eth0', 1, 0);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, isValid)"
            " VALUES (600, 'af600', 2, 10, 0, 500, 1, 1000, 40, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, encKeyType) VALUES (600, 2, 102, 1, 0);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7001, 2, 301);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
            " VALUES (7001, 600, 2, 102, 1, 2);"
            "INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (55, 2, 5), (7001, 2, 4)");
        // Counts the power-on waits (15 s and more); short pauses, such as another
        // test process holding a restore job's named lock, still pass.
        zk::seams::setSleeper([this](uint64_t ms) {
            // Waits of a second or more are counted and skipped, so a 15000 ms power-on wait costs
            // the test no time but shows in sleeps. A 50 ms pause is really slept, because the
            // caller may be waiting for another process to move on.
            if (ms >= 1000) ++sleeps;
            else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        });
    }
    // The sleeper holds a pointer to this fixture, so it must not stay installed after the fixture
    // is gone.
    void TearDown() override { zk::seams::resetAll(); }

    // A valid backup request that tests alter field by field. Job 7001 and client token 33 have to
    // match the reservation rows of SetUp, or no stream would be found for it.
    static PipelineInfoOldReqFields backup() {
        PipelineInfoOldReqFields r;
        r.quadrelId = 2;
        r.archGroupId = 10;
        r.jobId = kBackupJob;
        r.jobType = 4;
        r.appId = 500;
        r.clientName = "client1";
        r.clientToken = 33;
        return r;
    }

    static PipelineInfoOldReqFields restore() {
        // Starts from the backup request, so client1, policy 10, application 500 and deployment 2
        // carry over. The archive file and copy 102 lead to the chunk on volume 301, and the token
        // is cleared because a restore takes none of the job's reserved streams.
        PipelineInfoOldReqFields r = backup();
        r.copyId = 102;
        r.archiveFileId = 600;
        r.jobId = kRestoreJob;
        r.jobType = 5;
        r.clientToken = 0;
        return r;
    }

    // Sends one request in the layout of the given version and returns its reply. The sink runs
    // inside post, while the reply's texts are still valid, and read copies them there; by the
    // time post returns exactly one reply must have come.
    Answer ask(int version, const PipelineInfoOldReqFields& fields, ArchiveManagerHX& to) {
        Answer answer;
        int sent = 0;
        auto sink = [&](uint64_t code, uint64_t, const void* data, size_t length) {
            ++sent;
            answer.replyCode = code;
            if (version == 80) read<ZKA_GetPipelineInfo80Resp_t>(data, length, answer);
            else read<ZKA_GetPipelineInfo70Resp_t>(data, length, answer);
        };
        // Both networks get the sink, as the manager passed in may be tied to either of them.
        net.setSink(sink);
        hostNet.setSink(sink);
        ZKA_GetPipelineInfo70Req_t req70{fields};
        ZKA_GetPipelineInfo80Req_t req80{fields};
        void* req = version == 80 ? static_cast<void*>(&req80) : static_cast<void*>(&req70);
        zksDatabuf buffer{sizeof req70, sizeof req70, 0, req};
        // Each version has its own request code, and the reply code is the request code plus one:
        // 0x0D00011D is answered by 0x0D00011E, 0x0D0000F4 by 0x0D0000F5.
        to.post(version == 80 ? 0x0D00011D : 0x0D0000F4, 0, &buffer);
        EXPECT_EQ(sent, 1);
        EXPECT_EQ(answer.replyCode, version == 80 ? 0x0D00011Eu : 0x0D0000F5u);
        EXPECT_EQ(answer.length, version == 80 ? sizeof(ZKA_GetPipelineInfo80Resp_t) : sizeof(ZKA_GetPipelineInfo70Resp_t));
        return answer;
    }
    Answer ask(int version, const PipelineInfoOldReqFields& fields) { return ask(version, fields, served); }

    long long inUse(int rcid) {
        return catalog.scalar("SELECT InUse FROM MMResourceToJob WHERE RCID = " + std::to_string(rcid));
    }

    zk::test::PrivateRunFolder runFolder;
    // The order of these members matters: a session points to its network and a manager to its
    // session, so each must be built after, and destroyed before, the one it points to.
    InProcessNetwork net{"client1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX served{&session};
    // A second way in, whose peer is a process of the local host and not client1. It is there to
    // show that what a peer may ask for depends on who it is.
    InProcessNetwork hostNet{"", InProcessPeer::LocalHostProcess};
    ZkSessionSend hostSession{&hostNet};
    ArchiveManagerHX fromHostProcess{&hostSession};
    int sleeps = 0;
};

// The replies are the peer's wire records: 32 and 34 fields of 8 bytes (the
// first a 32-bit deployment id).
TEST(OldPipelineRecords, RepliesEndWithFlagsAndStatusInTheirFields) {
    // Version 70 has its flags at byte 240 and its status at 248. Version 80 puts the block size
    // at 240 instead, which moves its status two fields on, to 264. A shifted field would make an
    // old data mover read the wrong value.
    EXPECT_EQ(offsetof(ZKA_GetPipelineInfo70Resp_t, respFlags), 30 * 8u);
    EXPECT_EQ(offsetof(ZKA_GetPipelineInfo70Resp_t, status), 31 * 8u);
    EXPECT_EQ(offsetof(ZKA_GetPipelineInfo80Resp_t, SIBlockSizeKB), 30 * 8u);
    EXPECT_EQ(offsetof(ZKA_GetPipelineInfo80Resp_t, status), 33 * 8u);
    EXPECT_EQ(sizeof(ZKA_GetPipelineInfo80Req_t), 15 * 8u);
}

TEST_F(OldPipelineTest, ABackupTakesTheJobsStreamsInTurnUntilNoneIsLeft) {
    // Attribute 0x325 has bit 0x20 set and attribute 1 has not, so the two media agents differ in
    // simple data transfer. The pipe configuration asks for compression value 4, which version 70
    // passes on and version 80 lowers to 2.
    sql("INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed) VALUES (500, 4, 2, 100);"
        "UPDATE MMHost SET Attribute = 0x325 WHERE ClientId = 910; UPDATE MMHost SET Attribute = 1 WHERE ClientId = 911");
    const struct {
        int version;
        uint64_t compressWhere;  // version 80 never lets a backup compress on both sides
    } cases[] = {{80, 2}, {70, 4}};
    for (const auto& c : cases) {
        // The first version's requests leave both streams in use, so they are freed before the
        // next version asks.
        sql("UPDATE MMResourceToJob SET InUse = 0");
        capture.clear();
        const Answer first = ask(c.version, backup());
        EXPECT_EQ(first.status, 0u) << c.version;
        EXPECT_EQ(first.head.quadrelId, 2u);
        EXPECT_EQ(first.head.archGroupId, 10u);
        EXPECT_EQ(first.archGroupName, "SP-Main");
        EXPECT_EQ(first.head.copyId, 101u);
        EXPECT_EQ(first.head.RCID, 501u);
        EXPECT_EQ(first.head.mediaGroupId, 80u);
        EXPECT_EQ(first.head.libraryId, 70u);
        EXPECT_EQ(first.mediaAgentName, "ma1");
        EXPECT_EQ(first.head.useSimpleDataTransfer, 1u);
        EXPECT_EQ(first.respFlags, 0x3u);
        EXPECT_EQ(first.head.compressWhere, c.compressWhere) << c.version;
        EXPECT_EQ(first.head.numNWAgents, 2u);
        EXPECT_EQ(first.head.writeSpeed, 100u);
        EXPECT_EQ(first.srcInterface, "c-eth0");
        EXPECT_EQ(first.destInterface, "m-eth0");
        EXPECT_EQ(first.srcClientName, "client1");
        EXPECT_EQ(first.destClientName, "ma1");
        EXPECT_EQ(first.head.pipelineSrcZkdPort, 8400u);
        EXPECT_EQ(first.head.pipelineSrcEvmgrCPort, 8401u);
        EXPECT_EQ(first.head.pipelineDestZkdPort, 8400u);
        EXPECT_EQ(first.head.pipelineDestEvmgrCPort, 8401u);

        // The very same request gets the other stream, because the first call marked resource 501
        // as in use. The order is that of the streams: 501, then 502, then none.
        const Answer second = ask(c.version, backup());
        EXPECT_EQ(second.status, 0u) << c.version;
        EXPECT_EQ(second.head.RCID, 502u);
        EXPECT_EQ(second.mediaAgentName, "ma2");
        EXPECT_EQ(second.head.useSimpleDataTransfer, 0u) << "host attribute 1 lacks bit 0x20";
        EXPECT_EQ(second.srcInterface, "client1.net") << "no pair recorded: the network host names";
        EXPECT_EQ(second.destInterface, "ma2.net");
        EXPECT_EQ(second.destClientName, "ma2");

        // With both streams taken the request ends with 21. The fields of a stream are empty,
        // while those read before a stream was sought remain.
        const Answer none = ask(c.version, backup());
        EXPECT_EQ(none.status, 21u) << c.version;
        EXPECT_EQ(none.head.RCID, 0u);
        EXPECT_EQ(none.mediaAgentName, "");
        EXPECT_EQ(none.archGroupName, "SP-Main") << "the parameters stay in the reply";
        EXPECT_TRUE(matest::hasEvent(capture, 0x50000024, kBackupJob));
    }
    // Each case begins by clearing the log and version 70 runs last, so what is searched here are
    // the lines of its three requests.
    EXPECT_TRUE(capture.contains("GetPipelineInfo70Req (Backup) Allocated Stream  ( inUse = 0 ) with RCID [502] "
                                 "Library [71] MediaGroup [81] MediaAgent [ma2] Source Interface [client1.net] "
                                 "Destination Interface [ma2.net] on copy [101]"));
}

TEST_F(OldPipelineTest, ARestoreReadsThroughTheChoosersMediaAgentAndNeverWaitsForAPoweredOffOne) {
    // 0x326 does have bit 0x20, so the 0 expected below for simple data transfer comes from the
    // request being a restore and not from the host's attribute.
    sql("UPDATE MMHost SET Attribute = 0x326 WHERE ClientId = 911");
    for (int version : {80, 70}) {
        const Answer answer = ask(version, restore());
        EXPECT_EQ(answer.status, 0u) << version;
        EXPECT_EQ(answer.mediaAgentName, "ma2");
        EXPECT_EQ(answer.head.mediaGroupId, 81u);
        EXPECT_EQ(answer.head.libraryId, 71u);
        EXPECT_EQ(answer.head.copyId, 102u);
        EXPECT_EQ(answer.head.useSimpleDataTransfer, 0u) << "never set for a restore";
        EXPECT_EQ(answer.respFlags, 0x3u) << "from the media agent of the parameters";
        EXPECT_EQ(answer.srcInterface, "client1.net");
        EXPECT_EQ(answer.destInterface, "ma2.net");
        EXPECT_EQ(answer.destClientName, "ma2");
    }
    // Marks the only media agent that can read the archive file as powered off. The restore then
    // ends with 346 and names no media agent.
    sql("UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 911");
    for (int version : {80, 70}) {
        const Answer answer = ask(version, restore());
        EXPECT_EQ(answer.status, 346u) << version;
        EXPECT_EQ(answer.mediaAgentName, "");
        EXPECT_TRUE(capture.contains("Error retrieving media group information"));
    }
    // Covers the four restores above: none of them asked for a wait of a second or more.
    EXPECT_EQ(sleeps, 0);
}

// A restore hands out the client's data and key: only to a peer that acts for it.
TEST_F(OldPipelineTest, ARestoreForAnotherClientIsRefusedToThePeer) {
    for (int version : {80, 70}) {
        capture.clear();
        PipelineInfoOldReqFields other = restore();
        // Only the client name changes. The peer on this connection is client1, so asking for
        // dest12 means asking for somebody else's data.
        other.clientName = "dest12";
        const Answer refused = ask(version, other);
        EXPECT_EQ(refused.status, 2u) << version;
        EXPECT_EQ(refused.archGroupName, "") << "refused before the catalogue is read";
        EXPECT_TRUE(capture.contains("Refused the restore pipeline to client [dest12]: the requesting peer does not act for it"));
        EXPECT_FALSE(capture.contains("The first volume id needed")) << "no media agent chosen";

        // The identical request goes through when a local host process sends it, so the refusal is
        // due to the peer and not to the request itself.
        const Answer hostProcess = ask(version, other, fromHostProcess);
        EXPECT_EQ(hostProcess.status, 0u) << version;
        EXPECT_EQ(hostProcess.srcClientName, "dest12");
    }
}

TEST_F(OldPipelineTest, WhatEachVersionMakesOfJobAndApplicationTypes) {
    // A restore needs both an archive file and a deployment: file 600 with deployment 0 fails with
    // 34 just as file 0 with deployment 2 does. The last field says whether the pipe ends are
    // expected to be filled in.
    const struct {
        const char* what;
        int version;
        uint64_t jobType, appType, archiveFileId;
        uint32_t quadrelId;
        uint64_t status;
        const char* mediaAgent;
        bool connected;
    } cases[] = {
        {"80: 59 answers the parameters alone", 80, 59, 0, 0, 2, 0, "", false},
        {"70: 59 is a restore and needs its archive file", 70, 59, 0, 0, 2, 34, "", false},
        {"a restore without archive file", 80, 5, 0, 0, 2, 34, "", false},
        {"a restore without deployment", 70, 5, 0, 600, 0, 34, "", false},
        {"80: 600 answers the copy's media agent", 80, 4, 600, 0, 2, 0, "ma1", false},
        {"70 takes 600 for a plain backup", 70, 4, 600, 0, 2, 0, "ma1", true},
    };
    // The streams are not freed between cases. The last one still gets ma1, the media agent of
    // stream 1, which shows that the version 80 request with type 600 before it named the media
    // agent without taking a stream.
    for (const auto& c : cases) {
        capture.clear();
        // Restore types are also sent with the backup's job id, which is why the event is looked
        // for under job 7001 in each case.
        PipelineInfoOldReqFields r = backup();
        r.jobType = c.jobType;
        r.appType = c.appType;
        r.archiveFileId = c.archiveFileId;
        r.quadrelId = c.quadrelId;
        const Answer answer = ask(c.version, r);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_EQ(answer.mediaAgentName, c.mediaAgent) << c.what;
        EXPECT_EQ(answer.srcInterface.empty(), !c.connected) << c.what;
        EXPECT_EQ(answer.archGroupName, c.status == 0 ? "SP-Main" : "") << c.what;
        EXPECT_EQ(matest::hasEvent(capture, 0x50000032, kBackupJob), c.status == 34) << c.what;
        EXPECT_EQ(capture.contains("Invalid parameter: archiveFileId [" + std::to_string(c.archiveFileId) +
                                   "] quadrelId [" + std::to_string(c.quadrelId) + "]"),
                  c.status == 34)
            << c.what;
    }

    // One media agent goes offline and the other is disabled, so the request for the copy's media
    // agent has none left to name and ends with 2.
    sql("UPDATE MMHost SET OfflineReason = 1 WHERE ClientId = 910; UPDATE MMHost SET MMHostEnabled = 0 WHERE ClientId "
        "= 911");
    PipelineInfoOldReqFields copyMediaAgent = backup();
    copyMediaAgent.appType = 600;
    EXPECT_EQ(ask(80, copyMediaAgent).status, 2u);
    EXPECT_TRUE(capture.contains("Error retrieving media agent information"));
}

TEST_F(OldPipelineTest, ARestoreUnlocksTheClientsKeyOnlyForDataUnderIt) {
    sql("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, SIDBStoreAliasName, flags) VALUES (7, 's7', 's7', 0)");
    // The last two flags are told apart as follows: unlocked says that the unlock ran and failed,
    // which ends the request with 2, and userPassPhrase adds the property that lets it go on. Rows
    // that leave the latter out get false.
    const struct {
        const char* what;
        int version;
        bool publicKey, privateKey, dedup, unlocked;
        bool userPassPhrase = false;
    } cases[] = {
        {"80: a public key", 80, true, false, false, true},
        {"80: a key under a user pass-phrase the job does not give", 80, true, false, false, false, true},
        {"70 asks for the private key text", 70, true, false, false, false},
        {"70 with both", 70, true, true, false, true},
        {"no key pair", 80, false, false, false, false},
        {"data of a dedup store", 80, true, true, true, false},
    };
    for (const auto& c : cases) {
        capture.clear();
        // Takes back what the previous case set up: the client's properties, the store link and
        // the copy's flag. Without this a key or a dedup store would leak into the next case.
        sql("DELETE FROM APP_ClientProp WHERE componentNameId = 900; DELETE FROM archCopySIDBStore;"
            "UPDATE archGroupCopy SET dedupeFlags = 0 WHERE id = 102");
        if (c.publicKey)
            sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (900, 'RSA Public Key', 'pub')");
        if (c.privateKey)
            sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (900, 'RSA Private Key BPF', "
                "'bpf')");
        // The dedup case sets the flag on copy 102 and also links the copy to store 7. The client
        // has both keys here, so the store alone accounts for the unlock being left out.
        if (c.dedup)
            sql("UPDATE archGroupCopy SET dedupeFlags = 0x40000 WHERE id = 102;"
                "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (102, 7)");
        if (c.userPassPhrase)
            sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (900, 'Restore Access', '1')");
        // The client has no restore-access mode, so an unlock that runs fails;
        // under a user pass-phrase that the job does not give it runs and goes on.
        const Answer answer = ask(c.version, restore());
        EXPECT_EQ(answer.status, c.unlocked ? 2u : 0u) << c.what;
        EXPECT_EQ(capture.contains("Error in unlockPriKey() for jobId [55] clientId [900]"), c.unlocked) << c.what;
        EXPECT_EQ(matest::hasEvent(capture, 0x50000012, kRestoreJob), c.unlocked) << c.what;
        // The media agent is chosen before the key is unlocked and the pipe ends are filled in
        // after it. A failed unlock therefore leaves ma2 in the reply but no source interface.
        EXPECT_EQ(answer.mediaAgentName, "ma2") << c.what;
        EXPECT_EQ(answer.srcInterface.empty(), c.unlocked) << c.what;
    }
}

// Version 70 looks its media agent up by name as a host name, where a
// client whose network host name is "ma1" outranks the client named so;
// version 80 takes it by its client id.
TEST_F(OldPipelineTest, Version70FindsItsMediaAgentAsAHostName) {
    // Now "ma1" is both the name of client 910 and the host name of client 950, so a look-up by
    // host name and one by id lead to different clients.
    sql("INSERT INTO APP_Client (id, name, net_hostname, releaseId, simOperatingSystemId, zkdPort, evmgrcPort)"
        " VALUES (950, 'alias', 'ma1', 15, 31, 8500, 8501)");
    for (const auto& [version, destClient] : {std::pair{70, "alias"}, std::pair{80, "ma1"}}) {
        // Each version has to get stream 1 for the comparison to hold, so the stream taken by the
        // first is freed again.
        sql("UPDATE MMResourceToJob SET InUse = 0");
        const Answer a = ask(version, backup());
        ASSERT_EQ(a.status, 0u) << version;
        // The media agent's name is the same for both versions; the difference lies in the client
        // found for the destination end.
        EXPECT_EQ(a.mediaAgentName, "ma1") << version;
        EXPECT_EQ(a.destClientName, destClient) << version;
    }
}

// Parameters that cannot be read, a pass-phrase key bound for a dedup store
// and a pipe pair that cannot be read each end a backup with their status.
TEST_F(OldPipelineTest, ParameterAndPairFailuresEndABackup) {
    sql("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, SIDBStoreAliasName, flags) VALUES (7, 's7', 's7', 0)");
    // What a case sets up stays in the catalogue, so the one with rows of its own comes last. Its
    // pass-phrase properties and store would otherwise affect the cases after it.
    const struct {
        const char* what;
        int version;
        const char* setup;
        const char* failingProcedure;
        uint64_t status;
    } cases[] = {
        {"parameters not read", 80, "", "archBackupRestoreParam", 2},
        {"the pipe pair not read", 80, "", "archPipePairRoundRobin", 20},
        {"a user pass phrase with a dedup store", 70,
         "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (900, 'Restore Access', '1');"
         "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (500, 'Encryption', '2');"
         "UPDATE archGroupCopy SET dedupeFlags = 0x40000 WHERE id = 101;"
         "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (101, 7)",
         nullptr, 55},
    };
    for (const auto& c : cases) {
        sql("UPDATE MMResourceToJob SET InUse = 0");
        sql(c.setup);
        // Makes the next call of the named procedure fail with database error 2001. The null name
        // in the last case means no fault is injected, as its rows alone cause the status 55.
        if (c.failingProcedure) zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, c.failingProcedure);
        const Answer answer = ask(c.version, backup());
        EXPECT_EQ(answer.status, c.status) << c.what;
        // Whichever step fails, no pipe end may appear in the reply.
        EXPECT_EQ(answer.srcInterface, "") << c.what;
    }
}

TEST_F(OldPipelineTest, EndsThatCannotBeFoundEndTheRequest) {
    const struct {
        const char* what;
        int version;
        const char* clientName;
        int mediaAgentOfStream;
        uint64_t status;
        const char* line;
    } cases[] = {
        {"80: a stream without media agent id", 80, "client1", 0, kOutOfMemory, "Out of memory"},
        {"70 knows the media agent by name", 70, "client1", 0, 20, "getClientId returns error [100] for mediaAgent"},
        {"an unknown client", 80, "nobody", 910, 20, "getClientId returns error [100] for clientName [nobody]"},
        {"no client named", 80, nullptr, 910, 20, "getClientId returns error [100] for clientName []"},
    };
    for (const auto& c : cases) {
        // Frees the streams and rewrites the media agent of stream 1, so the cases that expect 910
        // do not inherit the 0 of those before them.
        sql("UPDATE MMResourceToJob SET InUse = 0; UPDATE MMResource SET ClientId = " +
            std::to_string(c.mediaAgentOfStream) + " WHERE ReservationId = 1");
        PipelineInfoOldReqFields r = backup();
        // A null client name is allowed in a request: it is treated as an empty one, which the log
        // shows as [], and no client is found for it.
        r.clientName = c.clientName;
        const Answer answer = ask(c.version, r);
        EXPECT_EQ(answer.status, c.status) << c.what;
        // Stream 1 had already been picked when the look-up of the ends failed, and its resource
        // id stays in the reply although the status reports an error.
        EXPECT_EQ(answer.head.RCID, 501u) << c.what;
        EXPECT_EQ(answer.srcInterface, "") << c.what;
        EXPECT_TRUE(capture.contains(c.line)) << c.what;
    }
}

}  // namespace
