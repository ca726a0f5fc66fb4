/*
 * Runs the cloud laptop backup request through the server: a request is posted to ArchiveManagerHX
 * under the code of version 90 or 110, and the network's sink copies the reply into an Answer
 * while its memory is still valid. Tests compare that Answer with the seeded catalogue and with
 * the archive files and chunks the request wrote. The reservations in MMResourceToJob are shared
 * state: a test that posts again after filled streams first puts InUse back to 0, as SetUp left
 * it. The table at the end makes one step at a time fail and checks what the earlier steps leave
 * behind.
 */
#include <array>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/install/ZkInstallManagerDBReader.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/datapath/CloudLaptopMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/DataMoverMediaFixture.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

constexpr uint64_t kJob = 7001;
// Codes of the request. The reply to each has the next number, 0x0D0001C0 for version 90 and
// 0x0D0001FA for 110, and that is what the sinks look for.
constexpr uint64_t kV90 = 0x0D0001BF, kV110 = 0x0D0001F9;
// Streams are asked for as bits, stream n being bit n - 1, so 1 and 64 are the two ends of the
// mask. The shift has to start from a 64-bit 1, as an int cannot be shifted by 63.
constexpr uint64_t kStream1 = 0x1, kStream64 = uint64_t{1} << 63;

// A std::string cannot be built from a null pointer. The substitute also keeps null apart from
// empty: a check that expects "" fails when the reply left the pointer null.
std::string textOf(const char* text) { return text ? text : "(null)"; }

// One stream entry as the session delivered it, its texts read while valid.
struct StreamAnswer {
    // Answer::of fills this structure by position, so the order of the members is part of its
    // contract. Two neighbours of the same type that change places would still compile and swap
    // their values.
    uint64_t streamNumber = 0, mediaGroupId = 0, archFileId = 0, fileType = 0, keyCount = 0;
    int64_t volumeId = 0, chunkId = 0, chunkMark = 0;
    int32_t mediaId = 0, deviceValue = 0, libraryId = 0, driveId = 0, storeId = 0, streamField1 = 0, streamField2 = 0;
    std::string afileName, dsName, dummy;
};

// A reply of either version as the session delivered it.
struct Answer {
    uint64_t status = 0, pipelineStatus = 0;
    uint32_t errorCode = 0, streamCount = 0, drivePoolType = 0, dataMoverType = 0, storedFilesStatus = 0;
    int32_t storeId = 0, subStoreId = 0, indexHostId = 0, indexCacheId = 0;
    std::string errorText, indexServer, indexPath, indexName, release;
    std::vector<StreamAnswer> streams;
    std::vector<uint32_t> storedIds;

    // One template serves both reply structures because they share these member names. Texts and
    // arrays are copied, not pointed to, since the tests look at the Answer after the sink has
    // returned.
    template <class Resp>
    static Answer of(const Resp& r) {
        Answer a;
        a.status = r.status;
        a.pipelineStatus = r.pipeline.status;
        a.errorCode = r.errorCode;
        a.errorText = textOf(r.errorText);
        a.drivePoolType = r.dataMover.drivePoolType;
        a.dataMoverType = r.dataMover.dataMoverType;
        a.indexServer = textOf(r.indexServer.mediaAgent);
        a.indexHostId = r.indexServerInfo.hostClientId;
        a.indexCacheId = r.indexServerInfo.indexCache.field1;
        a.indexPath = r.indexServerInfo.indexCache.field2;
        a.indexName = r.indexServerInfo.indexCache.field4;
        a.storeId = r.store.storeInfo.SIDBStoreId;
        a.subStoreId = r.subStores.storeInfo.SIDBStoreId;
        a.streamCount = r.streamCount;
        a.storedFilesStatus = r.storedArchFiles.status;
        // Copies as many ids as the reply counts, so an empty listing leaves storedIds empty and
        // the pointer unread.
        for (uint32_t i = 0; i < r.storedArchFiles.count; ++i) a.storedIds.push_back(r.storedArchFiles.archFileIds[i]);
        a.release = textOf(r.releaseText);
        // A reply may count streams without bringing an array, so the pointer is checked too. The
        // vector can then be shorter than streamCount, which is why tests check both.
        for (uint32_t i = 0; r.streams && i < r.streamCount; ++i) {
            const ZKA_CloudLaptopBkpStreamInfo_t& e = r.streams[i];
            const REL100MMReserveMountVolForDriveResp& v = e.reservation;
            a.streams.push_back({e.streamNumber, e.mediaGroupId, e.archFile.head.archFileId, e.afileInfo.entry.fileType,
                                 e.key.numKeys, e.volumeId, e.firstChunk.archChunkId, e.firstChunk.chunkQuadrelId,
                                 v.mediaInfo.mediaId, v.mediaInfo.deviceValue, v.libInfo.libraryId,
                                 v.driveInfo.driveId, v.storeInfo.SIDBStoreId, v.field5, v.field6,
                                 textOf(e.afileInfo.entry.name), textOf(e.dsInfo.name), v.field7});
        }
        return a;
    }
};

// Client 900 "client1", the session's peer, backs up subclient 500 to the
// default copy 101 of policy 10 (dedup store 7) as a cloud laptop in job 7001.
// Stream 1 writes to volume 300 (media group 80, library 70) and stream 64 to
// volume 301 (media group 81, library 71), each lying on a mount path with a
// storage device and served by a drive. The subclient's index server is media
// agent 910 with one index access path; the central server runs release 16.
class CloudLaptopTest : public matest::MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        // The reservation id joins the first two media tables: 1 is stream 1 on volume 300, 2 is
        // stream 64 on volume 301. InUse starts at 0 for both. The archStream row added here is
        // for stream 64 alone, so a failure case can take away the second stream's media group and
        // leave the first stream working.
        sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId, currentPolicy, bkpLevel) VALUES (7001, 2, 500, 10, 1);"
            "INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (7001, 2, 4);"
            "INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES"
            " (1, 7001, 0, 501, 0), (2, 7001, 0, 502, 0);"
            "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, ClientId, DrivePoolId,"
            " MasterPoolId, MediaGroupId) VALUES (1, 101, 1, 300, 1, 910, 50, 60, 80), (2, 101, 64, 301, 2, 911, 51, 61, 81);"
            "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (10, 101, 64, 81);"
            "INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, SIDBStoreAliasName) VALUES (7, 's7', 's7');"
            "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (101, 7);"
            "INSERT INTO IdxCache (IdxCacheId, IdxCacheType, IdxCacheName) VALUES (75, 1, '/idx/ma1');"
            "INSERT INTO IdxAccessPath (IdxAccessPathId, ClientId, IdxCacheId) VALUES (1, 910, 75);"
            "INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES (2, 'hx', 'hx.net', 16)");
        // An ASSERT, because a fatal failure in SetUp keeps the test body from running on a
        // half-filled catalogue. The two calls use different ids and device values throughout, so
        // a reply that mixes up the streams shows.
        ASSERT_EQ(zk::test::seedDataMoverMedia(catalog, {.volumeId = 300, .mediaId = 1, .libraryId = 70,
                                                         .masterPoolId = 60, .mountPathId = 165, .deviceId = 166,
                                                         .deviceValue = 9, .driveId = 167}),
                  0);
        ASSERT_EQ(zk::test::seedDataMoverMedia(catalog, {.volumeId = 301, .mediaId = 2, .libraryId = 71,
                                                         .masterPoolId = 61, .mountPathId = 175, .deviceId = 176,
                                                         .deviceValue = 11, .driveId = 177}),
                  0);
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t length) {
            // Code and length must both match before the data is read as a structure. A reply of
            // another size is not recorded, and post() then reports that no answer came.
            if (code == 0x0D0001FA && length == sizeof(ZKA_GetCloudLaptopBackupInfo110Resp_t))
                answers.push_back(Answer::of(*static_cast<const ZKA_GetCloudLaptopBackupInfo110Resp_t*>(data)));
            if (code == 0x0D0001C0 && length == sizeof(ZKA_GetCloudLaptopBackupInfoResp_t))
                answers.push_back(Answer::of(*static_cast<const ZKA_GetCloudLaptopBackupInfoResp_t*>(data)));
        });
    }
    // A fault whose procedure was not called is still pending when the test ends and would strike
    // in a later one.
    void TearDown() override { zk::db::faults::clearAll(); }

    // Asks for both streams unless told otherwise. Tests that need a single stream pass kStream1,
    // and passing 0 gives the request that is refused with 186.
    static ZKA_GetCloudLaptopBackupInfo110Req_t request(uint64_t streams = kStream1 | kStream64) {
        ZKA_GetCloudLaptopBackupInfo110Req_t r;
        r.jobId = kJob;
        r.quadrelId = 2;
        r.appId = 500;
        r.StreamNum = streams;
        r.clientName = "client1";
        return r;
    }

    // Posts the request as the given version and gives its one reply.
    Answer post(ZKA_GetCloudLaptopBackupInfo110Req_t req, uint64_t code = kV110) {
        // The version 110 request structure is posted under both codes; the code alone decides
        // which version serves it. Old answers go first, so that answers[0] is the reply to this
        // post.
        answers.clear();
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        // The reply has to arrive before post() returns: the answers are read straight after it,
        // and the buffer points at this function's own copy of the request.
        served.post(code, 0, &buffer);
        EXPECT_EQ(answers.size(), 1u);
        // An empty Answer has status 0 and would look like success, so it is the count check above
        // that reports a reply that did not come.
        return answers.empty() ? Answer{} : answers[0];
    }

    // Counts the files of job 7001, so older files that a test seeds under another job do not
    // disturb the number.
    long long archFiles() { return catalog.scalar("SELECT COUNT(*) FROM archFile WHERE jobId = 7001"); }

    // Declaration order matters: members are built from top to bottom, the session takes the
    // network's address and the server the session's, and they are destroyed in reverse.
    InProcessNetwork net{"client1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX served{&session};
    std::vector<Answer> answers;
};

TEST_F(CloudLaptopTest, EachVersionAnswersEveryStreamAskedForWithItsArchiveFileVolumeChunkAndMedia) {
    // The index server's second access path: its first by id serves.
    sql("INSERT INTO IdxCache (IdxCacheId, IdxCacheType, IdxCacheName) VALUES (76, 1, '/idx/second');"
        "INSERT INTO IdxAccessPath (IdxAccessPathId, ClientId, IdxCacheId) VALUES (2, 910, 76)");
    // Both versions run against the same catalogue, and the second adds to what the first wrote:
    // two posts of two streams each make the 4 archive files counted at the end.
    for (uint64_t code : {kV110, kV90}) {
        const Answer a = post(request(), code);
        ASSERT_EQ(a.status, 0u) << std::hex << code;
        EXPECT_EQ(a.errorCode, 0u);
        EXPECT_EQ(a.errorText, "");
        EXPECT_EQ(a.pipelineStatus, 0u);
        EXPECT_EQ(a.storeId, 7);
        EXPECT_EQ(a.subStoreId, 7);
        EXPECT_EQ(a.drivePoolType, 10001u) << "of the first stream's archive file on the default copy";
        EXPECT_EQ(a.dataMoverType, 1u);
        EXPECT_EQ(a.indexServer, "ma1.net*ma1*8400*8401");
        EXPECT_EQ(a.indexHostId, 910);
        EXPECT_EQ(a.indexCacheId, 75);
        EXPECT_EQ(a.indexPath, "/idx/ma1");
        EXPECT_EQ(a.indexName, "ma1");
        EXPECT_EQ(a.release, "16");
        EXPECT_EQ(ZkInstallManagerDBReader::lastAsked(), (std::array<unsigned long, 3>{2, 1000, 0x3000000}))
            << "the central server's release, as the install manager is asked for it";
        EXPECT_EQ(a.storedFilesStatus, 0u) << "no client-side dedup: no listing";
        // Fatal, because the loop below reads streams[0] and streams[1].
        ASSERT_EQ(a.streamCount, 2u);
        ASSERT_EQ(a.streams.size(), 2u);
        const struct {
            uint64_t stream, mediaGroup;
            int64_t volume;
            int32_t media, device, library, drive;
        } expected[] = {{1, 80, 300, 1, 9, 70, 167}, {64, 81, 301, 2, 11, 71, 177}};
        for (size_t i = 0; i < 2; ++i) {
            const StreamAnswer& s = a.streams[i];
            const auto& e = expected[i];
            EXPECT_EQ(s.streamNumber, e.stream);
            EXPECT_EQ(s.mediaGroupId, e.mediaGroup);
            EXPECT_EQ(s.volumeId, e.volume);
            EXPECT_NE(s.archFileId, 0u);
            EXPECT_EQ(s.fileType, 1u) << "the new archive file's information";
            const std::string file = std::to_string(s.archFileId);
            EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = " + file), 0);
            // 0x15 combines the two parts named below: 0x14 | 0x1.
            EXPECT_EQ(catalog.scalar("SELECT flags FROM archFileCopy WHERE archFileId = " + file), 0x15)
                << "created with flag 0x1 (the copy's 0x1) and copy flag 0x10 (the copy's 0x14)";
            EXPECT_EQ(s.afileName, "") << "created without a name";
            EXPECT_EQ(s.dsName, "");
            EXPECT_EQ(s.keyCount, 1u);
            // The chunk id is drawn anew for each stream, so its exact value is not fixed; that it
            // is real is shown by finding its row in archChunk with the right volume.
            EXPECT_NE(s.chunkId, 0);
            EXPECT_EQ(s.chunkMark, 2);
            EXPECT_EQ(catalog.scalar("SELECT volumeId FROM archChunk WHERE id = " + std::to_string(s.chunkId)), e.volume)
                << "the first chunk is committed on the stream's volume";
            EXPECT_EQ(s.mediaId, e.media);
            EXPECT_EQ(s.deviceValue, e.device) << "a medium on a mount path carries its storage device's value";
            EXPECT_EQ(s.libraryId, e.library);
            EXPECT_EQ(s.driveId, e.drive);
            EXPECT_EQ(s.storeId, 7) << "the sub-store list's store block";
            EXPECT_EQ(s.streamField1, static_cast<int32_t>(e.stream));
            EXPECT_EQ(s.streamField2, static_cast<int32_t>(e.stream));
            EXPECT_EQ(s.dummy, "DUMMY");
        }
        // Gives both reservations back, without which the second version would not start from the
        // state the first one found.
        sql("UPDATE MMResourceToJob SET InUse = 0");
    }
    EXPECT_EQ(archFiles(), 4);
}

// Subclient 499, ahead of 500, stays on policy 10 while 500 moves to policy 20,
// whose default copy 201 is written through ma3 (912) alone.
TEST_F(CloudLaptopTest, TheIndexServerServesTheSubclientsOwnPolicyAndTheStreamTakesItsGroupsFirstVolume) {
    // The job still runs on policy 10, as JMBkpJobInfo says, so stream 1 keeps media group 80 and
    // volume 300. The index server goes by the subclient's own policy, now 20, and moves to 912.
    // Subclient 499 has the same client and a lower id, so taking the client's first subclient
    // would wrongly give policy 10.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, dataArchGrpID)"
        " VALUES (499, 900, 33, 1, 1, 'other', 10);"
        "UPDATE APP_Application SET dataArchGrpID = 20 WHERE id = 500;"
        "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (302, 'V302', 1, 80)");
    Answer a = post(request(kStream1));
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(a.indexHostId, 912);
    ASSERT_EQ(a.streams.size(), 1u);
    EXPECT_EQ(a.streams[0].volumeId, 300) << "volume 302 of the same group comes later";

    // Back on policy 10 with no data path marked default: the copy's first.
    sql("UPDATE APP_Application SET dataArchGrpID = 10 WHERE id = 500;"
        "UPDATE MMDataPath SET Flag = 0 WHERE CopyId = 101;"
        "UPDATE MMResourceToJob SET InUse = 0");
    a = post(request(kStream1));
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(a.indexHostId, 910);

    // Data path 2 made the default leads though data path 1 has the lower id.
    sql("UPDATE MMDataPath SET Flag = 1 WHERE DataPathId = 2; UPDATE MMResourceToJob SET InUse = 0");
    a = post(request(kStream1));
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(a.indexHostId, 911);
}

TEST_F(CloudLaptopTest, AMediumOffAMountPathAndAnIndexServerWithoutAccessPathsStillAnswer) {
    // Neither change is an error, unlike the failure cases further down: a medium on a mount path
    // whose storage device is gone ends the request with 100, but a medium of kind 3 is not looked
    // up there at all and gets 0.
    sql("UPDATE MMMediaLocation SET MediaKind = 3 WHERE MediaId = 1; DELETE FROM IdxAccessPath");
    for (uint64_t code : {kV110, kV90}) {
        SCOPED_TRACE(code);
        const Answer a = post(request(kStream1), code);
        ASSERT_EQ(a.status, 0u);
        ASSERT_EQ(a.streams.size(), 1u);
        EXPECT_EQ(a.streams[0].deviceValue, 0) << "no storage device is read for another media kind";
        EXPECT_EQ(a.indexHostId, 910);
        EXPECT_EQ(a.indexCacheId, 0);
        EXPECT_EQ(a.indexPath, "");
        EXPECT_EQ(a.indexName, "");
        sql("UPDATE MMResourceToJob SET InUse = 0");
    }
}

TEST_F(CloudLaptopTest, NoStreamAskedForIsAnsweredWithItsError) {
    for (uint64_t code : {kV110, kV90}) {
        // The server keeps its error code between requests; cleared here, the 186 read below must
        // come from this post.
        served.setErrorCode(0);
        const Answer a = post(request(0), code);
        EXPECT_EQ(a.status, 186u) << code;
        EXPECT_EQ(a.streamCount, 0u);
        EXPECT_EQ(served.getErrorCode(), 186);
    }
    EXPECT_EQ(archFiles(), 0);
}

TEST_F(CloudLaptopTest, OnlyTheClientThatOwnsTheSubclientNamingItselfGetsItsBackupInformation) {
    const struct {
        const char* what;
        const char* setup;
        const char* clientName;
    } cases[] = {
        {"the subclient is another client's", "UPDATE APP_Application SET clientId = 920 WHERE id = 500", "client1"},
        {"the request names another client", "", "ma1"},
    };
    for (uint64_t code : {kV110, kV90}) {
        for (const auto& c : cases) {
            // The second case needs no change to the catalogue, and the empty text is skipped. The
            // owner is put back to 900 after either case.
            if (*c.setup) sql(c.setup);
            ZKA_GetCloudLaptopBackupInfo110Req_t r = request();
            r.clientName = c.clientName;
            const Answer a = post(r, code);
            EXPECT_EQ(a.status, 2u) << c.what << " " << code;
            EXPECT_EQ(a.streamCount, 0u) << c.what;
            EXPECT_EQ(archFiles(), 0) << c.what << ": refused before anything is written";
            sql("UPDATE APP_Application SET clientId = 900 WHERE id = 500");
        }
    }
    // A peer that is no client of the catalogue is refused; the server's
    // other host process asks for any client.
    InProcessNetwork strangerNet{"nobody"}, hostNet{"", InProcessPeer::LocalHostProcess};
    ZkSessionSend strangerSession{&strangerNet}, hostSession{&hostNet};
    ArchiveManagerHX stranger{&strangerSession}, host{&hostSession};
    for (uint64_t code : {kV110, kV90}) {
        // The two peers send the same request, so the different status comes from who is asking: 2
        // for a peer the catalogue does not know, 0 for the local host process.
        for (auto [from, network, status] : {std::tuple{&stranger, &strangerNet, 2u}, std::tuple{&host, &hostNet, 0u}}) {
            // Starts at a value neither peer is expected to get, so a reply that does not arrive
            // fails the check and cannot pass as status 0. The sink is set anew in each round
            // because it writes to this round's variable.
            uint64_t got = 99;
            network->setSink([&](uint64_t reply, uint64_t, const void* data, size_t) {
                got = reply == 0x0D0001FA ? static_cast<const ZKA_GetCloudLaptopBackupInfo110Resp_t*>(data)->status
                                          : static_cast<const ZKA_GetCloudLaptopBackupInfoResp_t*>(data)->status;
            });
            ZKA_GetCloudLaptopBackupInfo110Req_t r = request(kStream1);
            zksDatabuf buffer{sizeof r, sizeof r, 0, &r};
            from->post(code, 0, &buffer);
            EXPECT_EQ(got, status) << code;
        }
        // The host's request is served and uses the reservation, so it has to be given back before
        // the next version asks.
        sql("UPDATE MMResourceToJob SET InUse = 0");
    }
}

// A job id too wide for its column names no job: refused before anything is
// written, never the backup information of job 7001.
TEST_F(CloudLaptopTest, AJobIdTooWideForItsColumnNamesNoJob) {
    ZKA_GetCloudLaptopBackupInfo110Req_t r = request();
    // 7001 + 2^32 is 4294974297, whose low 32 bits are 7001, so a cut id would hit the seeded job.
    r.jobId += 1ull << 32;
    for (uint64_t code : {kV110, kV90}) {
        const Answer a = post(r, code);
        EXPECT_EQ(a.status, 2u) << code;
        EXPECT_EQ(a.streamCount, 0u);
    }
    // Counts the archive files of all jobs, since a file written by mistake could carry some job
    // id other than 7001.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFile"), 0);
}

// A first chunk that cannot be drawn fails the stream with the draw's status.
TEST_F(CloudLaptopTest, AFirstChunkThatCannotBeDrawnFailsTheStream) {
    // Set for this one post and erased right after it, ahead of the checks, so that later tests do
    // not run with it.
    zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", "1");
    sql("INSERT INTO NBCounter (id, name, next_h, next_l) VALUES (1, 'Chunk_Counter', -1, 5)");  // no id to give
    const Answer a = post(request(kStream1));
    zk::settings::erase("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES");
    EXPECT_EQ(a.status, 2u);
    EXPECT_EQ(a.errorCode, 0u);
    EXPECT_EQ(a.indexServer, "") << "the steps after the streams do not run";
}

TEST_F(CloudLaptopTest, AReleaseThatCannotBeReadGoesOutEmptyAndTheStoredArchiveFilesAreStillListed) {
    // Client 2 is the row SetUp gave release 16, so without it there is no release to read. 524288
    // is 0x80000, the copy flag that makes the reply list the stored archive files; the first test
    // runs without it and gets no listing.
    sql("DELETE FROM APP_Client WHERE id = 2; UPDATE archGroupCopy SET dedupeFlags = 524288 WHERE id = 101;"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, cTime, jobId, isValid) VALUES"
        " (800, 'older', 2, 10, 500, 100, 6000, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (800, 2, 101, 1);"
        "INSERT INTO archFileCopyDedup (archFileId, quadrelId, archCopyId, SIDBStoreId) VALUES (800, 2, 101, 7)");
    // The job's own earlier file is listed too; none past the highest id the list goes to.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, cTime, jobId, isValid) VALUES"
        " (801, 'own', 2, 10, 500, 100, 7001, 1), (268435456, 'past', 2, 10, 500, 100, 6000, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (801, 2, 101, 1),"
        " (268435456, 2, 101, 1);"
        "INSERT INTO archFileCopyDedup (archFileId, quadrelId, archCopyId, SIDBStoreId) VALUES (801, 2, 101, 7),"
        " (268435456, 2, 101, 7)");
    for (uint64_t code : {kV110, kV90}) {
        SCOPED_TRACE(code);
        const Answer a = post(request(kStream1), code);
        EXPECT_EQ(a.release, "");
        EXPECT_EQ(a.indexServer, "ma1.net*ma1*8400*8401");
        EXPECT_EQ(a.storedFilesStatus, 0u);
        EXPECT_EQ(a.storedIds, (std::vector<uint32_t>{800, 801})) << "the subclient's archive files in the copy's store";
        EXPECT_EQ(a.status, 0u);
        sql("UPDATE MMResourceToJob SET InUse = 0");
        // The client may bound the list at an archive file of its own.
        ZKA_GetCloudLaptopBackupInfo110Req_t bounded = request(kStream1);
        // The bound is an upper limit and includes itself: with 800 the list keeps 800 and loses
        // 801.
        bounded.oldestArchFileId = 800;
        EXPECT_EQ(post(bounded, code).storedIds, (std::vector<uint32_t>{800}));
        sql("UPDATE MMResourceToJob SET InUse = 0");
    }
}

TEST_F(CloudLaptopTest, AMediaManagerErrorOfTheDataMoverTypeIsReportedAsItsCode) {
    zk::db::ProcBody original = zk::db::replaceProcedure("archDataMoverType", [](zk::db::ProcCall& call) {
        call.yield({0LL, 0LL, 5LL});
        return 0;
    });
    for (uint64_t code : {kV110, kV90}) {
        const Answer a = post(request(), code);
        EXPECT_EQ(a.status, 0u) << code;
        EXPECT_EQ(a.errorCode, 5u);
        EXPECT_EQ(a.streamCount, 2u);
        EXPECT_EQ(a.indexServer, "") << "the steps after it do not run";
        EXPECT_EQ(a.release, "");
        sql("UPDATE MMResourceToJob SET InUse = 0");
    }
    // The registry outlives the test, so the real procedure must go back. The checks above are
    // EXPECTs, which do not return early and skip this line.
    zk::db::replaceProcedure("archDataMoverType", original);
}

// The laptop's pipeline is that of a backup of ordinary data (data type 1)
// whose stream is allocated for a backup (mode 1).
TEST_F(CloudLaptopTest, ThePipelineAsksForABackupOfDataAndAllocatesItsStreamForABackup) {
    // The input is counted from 0: 5 is the sixth input of the one procedure and 6 the seventh of
    // the other.
    const struct {
        const char* procedure;
        size_t input;
        long long value;
    } cases[] = {{"archBackupRestoreParam", 5, 1}, {"archGetAllocatedStream", 6, 1}};
    for (uint64_t code : {kV110, kV90}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.procedure) + (code == kV110 ? " 110" : " 90"));
            zk::test::g_recordedInputs.clear();
            {
                zk::test::ProcedureStandIn recording(c.procedure, &zk::test::recordingBody);
                // The answer is not looked at: the recording body stands where the real procedure
                // would, so what counts is the input it was given.
                post(request(kStream1), code);
            }
            ASSERT_FALSE(zk::test::g_recordedInputs.empty());
            // Guards the index below, which would read past the row if the procedure took fewer
            // inputs.
            ASSERT_GT(zk::test::g_recordedInputs[0].size(), c.input);
            EXPECT_EQ(zk::test::g_recordedInputs[0][c.input], zk::db::DBValue(c.value));
            sql("UPDATE MMResourceToJob SET InUse = 0");
        }
    }
    zk::test::g_recordedInputs.clear();
}

// Memory running out while the request is served: the operator hears of it.
TEST_F(CloudLaptopTest, MemoryRunningOutRaisesItsCriticalEvent) {
    // The sink runs while the reply is being sent, so throwing there lets the exception rise
    // through the server's own code. A request for no stream is enough to reach that point.
    net.setSink([](uint64_t, uint64_t, const void*, size_t) { throw std::bad_alloc(); });
    ZKA_GetCloudLaptopBackupInfo110Req_t r = request(0);
    zksDatabuf buffer{sizeof r, sizeof r, 0, &r};
    // Posted directly, because post() expects an answer and none is recorded here. The exception
    // has to be handled inside this call, or it would leave the test body before the event is
    // checked.
    served.post(kV110, 0, &buffer);
    net.setSink(nullptr);
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].severity, "Critical");
    EXPECT_EQ(events[0].messageId, 0x20000001);
}

// Each failing step: the reply's status and media-manager error code, how
// many streams were filled and how many archive files stay.
struct FailingStep {
    // The rows fill this structure by position. One that needs callsBeforeFailure must therefore
    // write out streamCount as well, even when it is the default 2.
    const char* what;
    // May be empty but not null, as its first character is read without a check. Some rows create
    // a trigger, which spoils the data in the middle of the request, for example when the archive
    // file has just been inserted.
    const char* setup;             // statements that make the step fail, or ""
    const char* failingProcedure;  // or a procedure whose next call fails
    uint32_t appId;
    uint64_t status;
    uint32_t errorCode;
    size_t filledStreams;
    // Archive files are not taken back when a later step fails. Without a media group for stream
    // 64, one stream is filled but two files remain, the second stream's having been created
    // already.
    long long archFilesLeft;
    uint32_t streamCount = 2;    // 0 when no stream was begun
    // Tells two calls of one procedure apart. When the first call of archFileEncryptionInfo fails
    // the status is 2; when one call goes by and the second fails it is 2001, still within the
    // first stream, as one archive file shows.
    int callsBeforeFailure = 0;  // of failingProcedure that go by unharmed
};

// Makes a failing case print its name instead of the structure's bytes. Google Test finds it
// through the type's namespace, so it has to stay beside FailingStep.
void PrintTo(const FailingStep& step, std::ostream* os) { *os << step.what; }

// Takes over the whole fixture, so every row starts from a freshly seeded catalogue and the damage
// one row does is not seen by the next.
class CloudLaptopFailureTest : public CloudLaptopTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(CloudLaptopFailureTest, EndsTheRequestWithTheStepsOutcomeAndKeepsWhatEarlierStepsWrote) {
    const FailingStep& c = GetParam();
    // The statements run before the fault is set, so that the fault is spent on the request and
    // not on the preparation.
    if (*c.setup) sql(c.setup);
    if (c.failingProcedure)
        zk::db::faults::injectAfter(zk::db::faults::Point::Call, c.callsBeforeFailure, 2001, c.failingProcedure);
    ZKA_GetCloudLaptopBackupInfo110Req_t r = request();
    r.appId = c.appId;
    const Answer a = post(r);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.errorCode, c.errorCode);
    if (c.errorCode != 0) {
        EXPECT_NE(a.errorText, "");
    }
    size_t filled = 0;
    // "DUMMY" in a stream's last text marks an entry that was filled to the end. A stream that was
    // begun and then failed is in the list without it, which is how filled can be 1 while
    // streamCount is 2.
    for (const StreamAnswer& s : a.streams) filled += s.dummy == "DUMMY" ? 1 : 0;
    EXPECT_EQ(filled, c.filledStreams);
    EXPECT_EQ(a.streamCount, c.streamCount);
    EXPECT_EQ(archFiles(), c.archFilesLeft);
}

// In each row one of status and errorCode is 0 and the other tells the failure. Failures before
// the first stream expect streamCount 0 and no files. "The archive file is not created" has no
// file either, but its streams were begun, so it keeps the default count of 2. In the last row
// 4294967796 is 2^32 + 500: cut to 32 bits it would pass as drive 500, and the request must end
// with error code 100 instead.
INSTANTIATE_TEST_SUITE_P(
    Steps, CloudLaptopFailureTest,
    ::testing::Values(
        FailingStep{"unknown subclient", "", nullptr, 599, 0, 100, 0, 0, 0},
        FailingStep{"unknown job", "DELETE FROM JMBkpJobInfo", nullptr, 500, 0, 100, 0, 0, 0},
        FailingStep{"no parameters for the data path", "", "archBackupRestoreParam", 500, 2001, 0, 0, 0, 0},
        FailingStep{"copy without dedup store", "DELETE FROM archCopySIDBStore", nullptr, 500, 0, 100, 0, 0, 0},
        FailingStep{"dedup store unknown to the media manager", "DELETE FROM IdxSIDBStore", nullptr, 500, 0, 100, 0, 0,
                    0},
        FailingStep{"second stream without a media group", "DELETE FROM archStream WHERE stream = 64", nullptr, 500,
                    2, 0, 1, 2},
        FailingStep{"no volume for the stream", "", "MMS2GetMagVolumeForJob", 500, 2, 0, 0, 1},
        FailingStep{"no drive serves the medium", "DELETE FROM MMDrive WHERE MediaId = 1", nullptr, 500, 100, 0, 0, 1},
        FailingStep{"library unknown to the media manager", "DELETE FROM MMLibrary WHERE LibraryId = 71", nullptr,
                    500, 100, 0, 1, 2},
        FailingStep{"data mover type unreadable", "", "archDataMoverType", 500, 2, 0, 2, 2},
        FailingStep{"no index server", "", "AppGetCloudLaptopIndexServer", 500, 2, 0, 2, 2},
        FailingStep{"data-server reply reports a failure", "", "archFileEncryptionInfo", 500, 2, 0, 0, 1},
        FailingStep{"the archive file is not created", "", "archFileCreate", 500, 39, 0, 0, 0},
        FailingStep{"the new archive file cannot be read back",
                    "CREATE TRIGGER moved AFTER INSERT ON archFile BEGIN"
                    " UPDATE archFile SET quadrelId = 3 WHERE id = NEW.id; END",
                    nullptr, 500, 2, 0, 0, 1},
        FailingStep{"the stream's data key cannot be read", "", "archFileEncryptionInfo", 500, 2001, 0, 0, 1, 2, 1},
        FailingStep{"the library's mount paths cannot be read", "DROP TABLE MMMountPath", nullptr, 500, 2001, 0, 0, 1},
        FailingStep{"the second stream's media agent is unknown", "DELETE FROM APP_Client WHERE id = 911", nullptr, 500,
                    100, 0, 1, 2},
        FailingStep{"the second stream's volume goes before its medium is read",
                    "CREATE TRIGGER gone AFTER INSERT ON archChunk WHEN NEW.volumeId = 301 BEGIN"
                    " DELETE FROM MMVolume WHERE VolumeId = 301; END;"
                    // Library 0 and a drive of medium 0: a medium left unread would pass as medium 0.
                    "INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (0, 'lib0');"
                    "INSERT INTO MMDrive (DriveId, DriveName, MediaId) VALUES (500, 'drive500', 0)",
                    nullptr, 500, 100, 0, 1, 2},
        FailingStep{"the mount path has no storage device",
                    "DELETE FROM MMMountPathToStorageDevice WHERE MountPathId = 175", nullptr, 500, 100, 0, 1, 2},
        FailingStep{"the storage device is unknown", "DELETE FROM MMDevice WHERE DeviceId = 176", nullptr, 500, 100, 0,
                    1, 2},
        FailingStep{"the job's policy is unknown", "DELETE FROM archGroup WHERE id = 10", nullptr, 500, 0, 100, 0, 0, 0},
        FailingStep{"the job's policy cannot be read", "DROP TABLE archGroup", nullptr, 500, 0, 2001, 0, 0, 0},
        FailingStep{"the policy's default copy is unknown", "DELETE FROM archGroupCopy WHERE id = 101", nullptr, 500,
                    0, 100, 0, 0, 0},
        FailingStep{"the index server has no host record", "DELETE FROM MMHost WHERE ClientId = 910", nullptr, 500, 0,
                    100, 2, 2},
        FailingStep{"the stored archive files cannot be listed",
                    "UPDATE archGroupCopy SET dedupeFlags = 524288 WHERE id = 101", "archFileByAppAndSIDBStore", 500, 2,
                    0, 2, 2},
        FailingStep{"a drive id too wide for the media manager",
                    "UPDATE MMDrive SET DriveId = 4294967796 WHERE DriveId = 177", nullptr, 500, 0, 100, 1, 2}));

}  // namespace
