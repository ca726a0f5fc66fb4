/*
 * Sends pipeline-information requests of versions 110 and 90 through an in-process session over a
 * test catalogue and checks the replies, the log, the events and the rows left behind. A test
 * alters catalogue rows, builds a request with backup() or restore() and posts it; the network
 * sink copies the reply into an Answer while its texts can still be read. Some tests call the
 * version-90 core directly and then free the reply's texts themselves. Table-driven cases within a
 * test share one catalogue, so a case may have to put back what an earlier one changed, or may
 * build on it.
 */
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ArMgrDBInterface.h"
#include "platform/db/DBQuery.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/seams/Seams.h"
#include "service/datapath/PipelineInfoMsgs.h"
#include "tests/service/datapath/PowerOnClock.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

// The jobs that SetUp records in JMJobInfo. Job 7001 also owns the two stream reservations; chunk
// 7001 of the archive file has the same number by coincidence and is no reference to the job.
constexpr uint64_t kBackupJob = 7001;
constexpr uint64_t kRestoreJob = 55;
// The token both reservations of job 7001 carry. The default application type in backup() is 33
// too, but the two values go to different fields and can be changed independently.
constexpr uint64_t kToken = 33;

// Gives a null text a spelling of its own, so an expectation of "" fails when the reply holds a
// null pointer instead of an empty text.
std::string textOf(const char* text) { return text ? text : "(null)"; }

// For replies filled by a direct call of hx.getPipelineInfo, where the test owns the six texts.
// Null pointers are harmless to delete[]. The pointers are not reset, so a reply must be released
// once and its texts not read afterwards.
void releaseTexts(ZKA_GetPipelineInfo90Resp_t& resp) {
    for (char* text : {resp.archGroupName, resp.mediaAgentName, resp.srcInterface, resp.destInterface,
                       resp.pipelineSrcClientName, resp.pipelineDestClientName})
        delete[] text;
}

// A reply as the session delivered it, its texts read while they were valid.
struct Answer {
    // Holds a reply of either version: a version-90 reply fills just the leading part that both
    // versions share.
    ZKA_GetPipelineInfo110Resp_t numbers;  // its text pointers are not to be read
    std::string archGroupName, mediaAgentName, srcInterface, destInterface, srcClient, destClient, restoreHost;

    template <class Resp>
    static Answer of(const Resp& resp) {
        // Copies the texts into strings at once, because the reply's pointers are valid just while
        // the sink runs. The struct copied into numbers still carries those pointers, and they
        // dangle once the sink returns.
        Answer a;
        // Assigns through the base part, so the same line serves both reply types. For a
        // version-90 reply the fields beyond that part are not written here.
        static_cast<ZKA_GetPipelineInfo90Resp_t&>(a.numbers) = resp;
        a.archGroupName = textOf(resp.archGroupName);
        a.mediaAgentName = textOf(resp.mediaAgentName);
        a.srcInterface = textOf(resp.srcInterface);
        a.destInterface = textOf(resp.destInterface);
        a.srcClient = textOf(resp.pipelineSrcClientName);
        a.destClient = textOf(resp.pipelineDestClientName);
        // The size tells the two reply types apart at compile time, so the version-110 members are
        // not touched for a version-90 reply, whose restoreHost stays an empty string. This
        // depends on the two structs differing in size.
        if constexpr (sizeof(Resp) == sizeof(ZKA_GetPipelineInfo110Resp_t)) {
            a.numbers = resp;
            a.restoreHost = textOf(resp.restoreMediaAgentHostName);
        }
        return a;
    }
    uint64_t status() const { return numbers.status; }
};

// Every field of an answer by name, its texts by content.
std::vector<std::pair<std::string, std::string>> fieldsOf(const Answer& a) {
    // Both answers of a comparison go through this function, so the fixed order of the entries is
    // what lets expectSameFields pair them by index.
    const ZKA_GetPipelineInfo110Resp_t& n = a.numbers;
    std::vector<std::pair<std::string, std::string>> fields = {
        {"archGroupName", a.archGroupName}, {"mediaAgentName", a.mediaAgentName}, {"srcInterface", a.srcInterface},
        {"destInterface", a.destInterface}, {"pipelineSrcClientName", a.srcClient},
        {"pipelineDestClientName", a.destClient}, {"restoreMediaAgentHostName", a.restoreHost}};
// The field's name serves both as label and as member, so a label cannot drift away from the value
// it stands for. A numeric field missing from this list would go unnoticed by expectSameFields.
#define ANSWER_FIELD(name) fields.emplace_back(#name, std::to_string(n.name))
    ANSWER_FIELD(quadrelId);
    ANSWER_FIELD(archGroupId);
    ANSWER_FIELD(copyId);
    ANSWER_FIELD(RCID);
    ANSWER_FIELD(mediaGroupId);
    ANSWER_FIELD(libraryId);
    ANSWER_FIELD(pipelineSrcZkdPort);
    ANSWER_FIELD(pipelineSrcEvmgrCPort);
    ANSWER_FIELD(pipelineDestZkdPort);
    ANSWER_FIELD(pipelineDestEvmgrCPort);
    ANSWER_FIELD(HWcompress);
    ANSWER_FIELD(numNWAgents);
    ANSWER_FIELD(compressWhere);
    ANSWER_FIELD(writeSpeed);
    ANSWER_FIELD(encryptionType);
    ANSWER_FIELD(rsaKeysPresent);
    ANSWER_FIELD(isZKSingleInstanceTarget);
    ANSWER_FIELD(singleInstMinObjSizeKB);
    ANSWER_FIELD(signatureModuleWhere);
    ANSWER_FIELD(signatureScheme);
    ANSWER_FIELD(chunkSizeMB);
    ANSWER_FIELD(jobUpdateInterval);
    ANSWER_FIELD(useSimpleDataTransfer);
    ANSWER_FIELD(SIDBForceSingleTagBuffer);
    ANSWER_FIELD(SIBlockSizeKB);
    ANSWER_FIELD(singleInstanceLevel);
    ANSWER_FIELD(respFlags);
    ANSWER_FIELD(status);
    ANSWER_FIELD(isClientSideDedupEnabled);
    ANSWER_FIELD(clientSideCacheDBSizeMB);
    ANSWER_FIELD(clientSideCacheBufferSizeKB);
    ANSWER_FIELD(isVSAEnabled);
    ANSWER_FIELD(DedupFactor);
    ANSWER_FIELD(SIDBStoreId);
    ANSWER_FIELD(mediaType);
    ANSWER_FIELD(mediaLocation);
    ANSWER_FIELD(restoreMediaAgentId);
    ANSWER_FIELD(unfilled47);
    ANSWER_FIELD(unfilled48);
#undef ANSWER_FIELD
    return fields;
}

// The whole answer, field by field.
void expectSameFields(const Answer& actual, const Answer& expected) {
    // Relies on fieldsOf giving the same labels in the same order for both answers. EXPECT rather
    // than ASSERT lets one failure list all the fields that differ, each with its name.
    const auto got = fieldsOf(actual), want = fieldsOf(expected);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].second, want[i].second) << want[i].first;
}

// Client 900 "client1" (the session's peer) backs up subclient 500 on policy
// 10. Backup job 7001 holds, for client token 33, stream 1 of copy 101 through
// media agent 910 (resource 501) and stream 2 through media agent 911 (502).
// Archive file 600 of the subclient lies on copy 102, read through 911.
class PipelineInfoTest : public matest::MediaAgentTest {
protected:
    void SetUp() override {
        // The base fixture has to come first, since the rows below are added to its catalogue and
        // refer to clients, copies and volumes that this function does not insert.
        MediaAgentTest::SetUp();
        // The override's answer and its count of questions live outside the fixture, so a value
        // set by another test could otherwise decide this one's media agent.
        zk::clients::resetCoreMAOverride();
        // The two tables join on ReservationId: reservation 1 ties job 7001 and resource 501 to
        // copy 101, volume 300 and media agent 910. InUse 0 marks a stream as free. Archive file
        // 600 leads through its mapping with chunkNumber 1 to chunk 7001 on volume 301. The opType
        // values 4 and 5 match the jobType of backup() and restore().
        sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES"
            " (1, 7001, 0, 501, 33), (2, 7001, 0, 502, 33);"
            "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, ClientId, DrivePoolId,"
            " MasterPoolId, MediaGroupId) VALUES (1, 101, 1, 300, 1, 910, 50, 60, 80), (2, 101, 2, 301, 1, 911, 51, 61, 81);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, isValid)"
            " VALUES (600, 'af600', 2, 10, 0, 500, 1, 1000, 40, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, encKeyType) VALUES (600, 2, 102, 1, 0);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7001, 2, 301);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
            " VALUES (7001, 600, 2, 102, 1, 2);"
            "INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (7001, 2, 4), (55, 2, 5)");
        // Keeps a message if both its code and its length fit one of the two reply types; anything
        // else is dropped, and post() then reports that no answer came. The length check also
        // guards the casts. The lambda holds this, so the network must not deliver after the
        // fixture is gone.
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t length) {
            if (code == 0x0D0001F8 && length == sizeof(ZKA_GetPipelineInfo110Resp_t))
                answers.push_back(Answer::of(*static_cast<const ZKA_GetPipelineInfo110Resp_t*>(data)));
            if (code == 0x0D000165 && length == sizeof(ZKA_GetPipelineInfo90Resp_t))
                answers.push_back(Answer::of(*static_cast<const ZKA_GetPipelineInfo90Resp_t*>(data)));
        });
    }
    void TearDown() override {
        // Must run after the test body: a sleeper set through the seams may hold references to the
        // body's local variables, as the one in the last test does, and would dangle if it stayed
        // installed.
        zk::seams::resetAll();
        zk::clients::resetCoreMAOverride();
    }

    // A complete backup request of subclient 500 that names policy 10 but no copy. It is returned
    // by value, so a test can change single fields without affecting later requests.
    static ZKA_GetPipelineInfo110Req_t backup(uint64_t job = kBackupJob) {
        ZKA_GetPipelineInfo110Req_t r;
        r.quadrelId = 2;
        r.archGroupId = 10;
        r.jobId = job;
        r.jobType = 4;
        r.appId = 500;
        r.appType = 33;
        r.dataType = 1;
        r.backupLevel = 1;
        r.clientName = "client1";
        r.clientToken = kToken;
        return r;
    }

    // Starts from the backup request, so the deployment, policy, subclient and data type carry
    // over. A restore names its archive file and the copy 102 that holds it, and gives no client
    // token.
    static ZKA_GetPipelineInfo110Req_t restore(const char* client = "client1") {
        ZKA_GetPipelineInfo110Req_t r = backup(kRestoreJob);
        r.jobType = 5;
        r.archiveFileId = 600;
        r.copyId = 102;
        r.clientName = client;
        r.clientToken = 0;
        return r;
    }

    template <class Request>
    Answer post(uint64_t code, Request& req) {
        // Earlier answers are dropped first, so the one checked below belongs to this request. The
        // answer is read straight after served.post returns, which works because the reply is
        // delivered within that call.
        answers.clear();
        // The buffer points at the caller's request instead of holding a copy, so the request has
        // to live until served.post returns.
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        served.post(code, 0, &buffer);
        EXPECT_EQ(answers.size(), 1u);
        // A missing answer has already been reported above; returning an empty Answer lets the
        // test continue instead of indexing an empty vector. ASSERT cannot be used here because
        // the function returns a value.
        return answers.empty() ? Answer{} : answers[0];
    }
    // Taking the request by value gives post() an object whose address it can pass on, even when
    // the caller hands over a temporary such as backup().
    Answer post110(ZKA_GetPipelineInfo110Req_t req) { return post(0x0D0001F7, req); }

    // Looks up by resource alone, without the job. A test that adds a second row for the same
    // RCID, as the comparison of the two versions does, should not rely on this result.
    long long inUse(int rcid) {
        return catalog.scalar("SELECT InUse FROM MMResourceToJob WHERE RCID = " + std::to_string(rcid));
    }

    // The declaration order matters: the session takes the network's address and the server takes
    // the session's, and destruction runs the other way round. The name given here is the peer
    // that restores are checked against, which is why a restore to "dest12" is refused.
    InProcessNetwork net{"client1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX served{&session};
    std::vector<Answer> answers;
};

// ---- Backups ----

TEST_F(PipelineInfoTest, BackupStreamsGoThroughEachMediaAgentInTurnUntilNoneIsLeftAndAReleasedOneIsTakenAgain) {
    // The expected order of allocation. The first request marks 501 as used, so an identical
    // second request must move on to 502 and media agent "ma2".
    const struct {
        int rcid;
        uint64_t mediaGroup, library;
        const char* mediaAgent;
    } streams[] = {{501, 80, 70, "ma1"}, {502, 81, 71, "ma2"}};
    for (const auto& s : streams) {
        const Answer a = post110(backup());
        ASSERT_EQ(a.status(), 0u) << s.mediaAgent;
        EXPECT_EQ(a.numbers.RCID, static_cast<uint64_t>(s.rcid));
        EXPECT_EQ(a.numbers.copyId, 101u) << "the copy the catalogue picks for a backup that names none";
        EXPECT_EQ(a.numbers.archGroupId, 10u);
        EXPECT_EQ(a.archGroupName, "SP-Main");
        EXPECT_EQ(a.numbers.mediaGroupId, s.mediaGroup);
        EXPECT_EQ(a.numbers.libraryId, s.library);
        EXPECT_EQ(a.mediaAgentName, s.mediaAgent);
        EXPECT_EQ(a.srcInterface, "client1.net");
        EXPECT_EQ(a.destInterface, std::string(s.mediaAgent) + ".net");
        EXPECT_EQ(a.srcClient, "client1");
        EXPECT_EQ(a.destClient, s.mediaAgent);
        EXPECT_EQ(a.numbers.pipelineSrcZkdPort, 8400u);
        EXPECT_EQ(a.numbers.pipelineDestEvmgrCPort, 8401u);
        EXPECT_EQ(a.restoreHost, "") << "a text no step fills goes out empty";
        EXPECT_EQ(a.numbers.useSimpleDataTransfer, 0u) << "host attributes 5 and 6 lack bit 0x20";
        EXPECT_EQ(inUse(s.rcid), 1);
    }

    // Both streams are now in use, so a third identical request ends with status 21. Its copy is 0
    // although the two before it reported copy 101.
    const Answer none = post110(backup());
    EXPECT_EQ(none.status(), 21u);
    EXPECT_TRUE(matest::hasEvent(capture, 0x50000024, kBackupJob));
    EXPECT_EQ(none.mediaAgentName, "") << "the reply holds only what was set before the run ended";
    EXPECT_EQ(none.numbers.copyId, 0u);

    // The release message carries the job and a media group: 81 belongs to reservation 2, so
    // resource 502 becomes free. It is posted directly because post() would expect an answer of
    // one of the two reply types.
    uint64_t release[2] = {kBackupJob, 81};
    answers.clear();
    zksDatabuf buffer{sizeof release, sizeof release, 0, release};
    served.post(0x0D00002F, 0, &buffer);
    EXPECT_EQ(inUse(502), 0);
    // Getting 502 again, and not 501, shows that the release freed one stream and left the other
    // in use.
    const Answer again = post110(backup());
    ASSERT_EQ(again.status(), 0u);
    EXPECT_EQ(again.numbers.RCID, 502u);
    EXPECT_EQ(again.mediaAgentName, "ma2");
}

// Ids too wide for their columns name no job, subclient, copy or archive
// file: the run ends with status 2, stream 501 of job 7001 on copy 101 stays
// free, and archive file 600 is neither answered nor opened for restore job 55.
TEST_F(PipelineInfoTest, IdsTooWideForTheirColumnsNameNoRow) {
    // Adding 2^32 leaves the low 32 bits unchanged: job 7001 becomes 4294974297, which cut to 32
    // bits would be 7001 again and would find the existing row. The expected failure therefore
    // shows that the wide value is not narrowed on its way to the lookup.
    constexpr uint64_t kHigh = 1ull << 32;
    // The pointer to member lets one helper widen any id of the request. The request is taken by
    // value, so the original stays as it was.
    const auto with = [](ZKA_GetPipelineInfo110Req_t r, uint64_t ZKA_GetPipelineInfo110Req_t::*field) {
        r.*field += kHigh;
        return r;
    };
    // backup() leaves the copy open, so an existing copy is named first; otherwise the low bits
    // would not point at any row that a narrowed id could wrongly match.
    ZKA_GetPipelineInfo110Req_t backupOfCopy = backup();
    backupOfCopy.copyId = 101;
    const struct {
        const char* what;
        ZKA_GetPipelineInfo110Req_t req;
    } cases[] = {
        {"a backup's job", with(backup(), &ZKA_GetPipelineInfo110Req_t::jobId)},
        {"a backup's subclient", with(backup(), &ZKA_GetPipelineInfo110Req_t::appId)},
        {"a backup's copy", with(backupOfCopy, &ZKA_GetPipelineInfo110Req_t::copyId)},
        {"a restore's job", with(restore(), &ZKA_GetPipelineInfo110Req_t::jobId)},
        {"a restore's archive file", with(restore(), &ZKA_GetPipelineInfo110Req_t::archiveFileId)},
        {"a restore's copy", with(restore(), &ZKA_GetPipelineInfo110Req_t::copyId)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the catalogue without a reset, so a stream taken by mistake would also
        // show in the cases that follow. The policy in the reply is 0 although the request names
        // 10, so the run ended before it was filled in.
        const Answer a = post110(c.req);
        EXPECT_EQ(a.status(), 2u);
        EXPECT_EQ(a.numbers.archGroupId, 0u);
        EXPECT_EQ(inUse(501), 0);
        EXPECT_FALSE(matest::hasEvent(capture, 0x0D0000D8));
    }
}

// Tells requests that want just the settings of a pipeline from those that need a stream. The
// settings come back either way: numNWAgents is 2 in all cases. The configured compressWhere 4 is
// returned unchanged for parameter-only requests, while a whole backup reports 2.
TEST_F(PipelineInfoTest, ParameterOnlyRequestsTakeNoStream) {
    sql("INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed) VALUES (500, 4, 2, 100)");
    const struct {
        const char* what;
        uint64_t jobType, dataType, pipelineFlags;
        bool takesStream;
        uint64_t compressWhere;
    } cases[] = {
        {"parameters only", 59, 1, 0, false, 4},
        {"a backup that needs only parameters", 4, 1, 0x8, false, 4},
        {"pipeline flag 0x1 asks for a whole backup", 4, 1, 0x1, true, 2},
        {"snapshot data asks as operation 59 yet is a whole backup", 4, 6, 0, true, 2},
    };
    for (const auto& c : cases) {
        // Frees the streams before each case. Without this the second whole backup would find 501
        // in use and go through "ma2" instead of the expected "ma1".
        sql("UPDATE MMResourceToJob SET InUse = 0");
        ZKA_GetPipelineInfo110Req_t r = backup();
        r.jobType = c.jobType;
        r.dataType = c.dataType;
        r.pipelineFlags = c.pipelineFlags;
        r.copyId = 101;
        const Answer a = post110(r);
        EXPECT_EQ(a.status(), 0u) << c.what;
        EXPECT_EQ(a.numbers.copyId, 101u) << c.what;
        EXPECT_EQ(a.numbers.numNWAgents, 2u) << c.what;
        EXPECT_EQ(a.numbers.compressWhere, c.compressWhere) << c.what;
        // Checks both directions: a parameter-only request must leave stream 501 free and also
        // return no media agent and no interface.
        EXPECT_EQ(inUse(501), c.takesStream ? 1 : 0) << c.what;
        EXPECT_EQ(a.mediaAgentName, c.takesStream ? "ma1" : "") << c.what;
        EXPECT_EQ(a.srcInterface, c.takesStream ? "client1.net" : "") << c.what;
    }
}

// The setups are not undone between cases. The second one raises client 900 to release 16 to
// provoke status 1012, and the third has to set it back to 15 so that the run gets as far as the
// encryption check. The 100 in the first log line is the code of the client lookup, not the status
// of the reply, which is 20.
TEST_F(PipelineInfoTest, BackupFailuresEndTheRunWithTheirStatus) {
    const struct {
        const char* what;
        const char* client;
        const char* setup;
        uint64_t status;
        const char* line;
        int event;  // raised for the backup job, or 0
    } cases[] = {
        {"an unknown client", "nobody", "", 20, "getClientId returns error [100] for clientName [nobody]", 0},
        {"a client of a later release than its media agent", "client1",
         "UPDATE APP_Client SET releaseId = 16 WHERE id = 900", 1012,
         "Error: Verion compatibility check returned error 1012 for src 900 and dest 910", 0x5000010B},
        {"a user pass phrase with a dedup store", "client1",
         "UPDATE APP_Client SET releaseId = 15 WHERE id = 900;"
         "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (900, 'Restore Access', '1');"
         "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (500, 'Encryption', '2');"
         "INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, SIDBStoreAliasName) VALUES (7, 's7', 's7');"
         "UPDATE archGroupCopy SET dedupeFlags = 0x40000 WHERE id = 101;"
         "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (101, 7)",
         55, "Encryption with user pass phrase is not allowed for a single instanced backup", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sql("UPDATE MMResourceToJob SET InUse = 0");
        if (*c.setup) sql(c.setup);
        // The log and the events of earlier cases would otherwise satisfy the checks below.
        capture.clear();
        ZKA_GetPipelineInfo110Req_t r = backup();
        r.clientName = c.client;
        const Answer a = post110(r);
        EXPECT_EQ(a.status(), c.status);
        EXPECT_TRUE(capture.contains(c.line));
        if (c.event) {
            EXPECT_TRUE(matest::hasEvent(capture, c.event, kBackupJob));
        }
    }
}

// What the stream's allocation is asked with: the synthetic full mode only
// under pipeline flag 0x4, flag 0x10 passed on only by the version-110 core,
// which takes the stream before the parameters.
TEST_F(PipelineInfoTest, TheStreamAllocationIsAskedOnlyWithTheFlagsItsRequestGives) {
    const struct {
        const char* what;
        bool version90;
        uint64_t pipelineFlags;
        long long synthFullMode, pipelineFlag;  // the allocation's inputs
    } cases[] = {
        {"synthetic full", false, 0x4, 3, 0},
        {"flag 0x1 is neither", false, 0x1, 0, 0},
        {"flag 0x10 passed on", false, 0x10, 0, 1},
        {"flag 0x10 of the version-90 core", true, 0x10, 0, 0},
    };
    // Replaces the allocation procedure by one that records its inputs. It has to be in place
    // before the first request, and since the recorded inputs are what counts here, the answers
    // themselves are not checked.
    zk::test::ProcedureStandIn recording("archGetAllocatedStream", &zk::test::recordingBody);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zk::test::g_recordedInputs.clear();
        ZKA_GetPipelineInfo110Req_t r = backup();
        r.pipelineFlags = c.pipelineFlags;
        // Set in all cases, so that a 0 recorded for the mode means the request's value was held
        // back for lack of flag 0x4, not that there was none.
        r.synthFullMode = 3;
        if (c.version90) {
            // The direct call leaves the texts to the caller, so they are released here; an answer
            // that came through the session needs no such step.
            ZKA_GetPipelineInfo90Resp_t resp;
            hx.getPipelineInfo(&r, resp, false, 1);
            releaseTexts(resp);
        } else {
            post110(r);
        }
        // One recorded call per request, with eight inputs. Both checks must stop the test, as the
        // lines after them index into the lists.
        ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
        const zk::db::DBRowValues& in = zk::test::g_recordedInputs[0];
        ASSERT_EQ(in.size(), 8u);
        // Input 3 is the synthetic full mode and input 7 the passed-on flag: pipeline flag 0x4
        // gives 3 and 0, flag 0x10 gives 0 and 1, and 0 and 0 for the version-90 core.
        EXPECT_EQ(in[3], zk::db::DBValue(c.synthFullMode));
        EXPECT_EQ(in[7], zk::db::DBValue(c.pipelineFlag));
    }
    // The list is global, so it is emptied to keep this test's inputs from reaching the next user
    // of the recorder.
    zk::test::g_recordedInputs.clear();
}

// Media agent 910 first, 911 when 910 cannot serve the copy.
TEST_F(PipelineInfoTest, TheMediaAgentOfTheCopyFailsOverAndNoPipeIsChosen) {
    // The first state clears the offline reason of all hosts and the second takes down 910 alone,
    // so the order of the cases matters. The media agent then comes from the data paths of the
    // copy, not from a reservation.
    const struct {
        const char* state;
        const char* mediaAgent;
    } cases[] = {{"UPDATE MMHost SET OfflineReason = 0", "ma1"}, {"UPDATE MMHost SET OfflineReason = 4 WHERE ClientId = 910", "ma2"}};
    for (const auto& c : cases) {
        sql(c.state);
        ZKA_GetPipelineInfo110Req_t r = backup();
        // With this application type the run names a media agent but takes no stream and picks no
        // pair of interfaces, hence the empty interface and the port 0 below.
        r.appType = 600;
        const Answer a = post110(r);
        EXPECT_EQ(a.status(), 0u) << c.state;
        EXPECT_EQ(a.mediaAgentName, c.mediaAgent) << c.state;
        EXPECT_EQ(a.srcInterface, "") << c.state;
        EXPECT_EQ(a.numbers.pipelineSrcZkdPort, 0u) << c.state;
    }
    // Nothing resets InUse between the cases, so one check at the end covers both of them.
    EXPECT_EQ(inUse(501), 0);
}

// Without any data path there is no second media agent to fail over to, unlike in the test above
// where 911 steps in. The reply names no media agent at all.
TEST_F(PipelineInfoTest, ACopyWhoseMediaAgentCannotBeFoundEndsTheRunWithStatus2) {
    sql("DELETE FROM MMDataPath");
    ZKA_GetPipelineInfo110Req_t r = backup();
    r.appType = 600;
    const Answer a = post110(r);
    EXPECT_EQ(a.status(), 2u);
    EXPECT_EQ(a.mediaAgentName, "");
}

// The pipe's pair cannot be read: the run ends with status 20 and no interfaces.
TEST_F(PipelineInfoTest, APipePairThatCannotBeReadEndsTheRun) {
    // The fault has to be armed before the request is posted. Its code 2001 does not reach the
    // client: the reply carries status 20.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archPipePairRoundRobin");
    const Answer a = post110(restore());
    EXPECT_EQ(a.status(), 20u);
    EXPECT_EQ(a.srcInterface, "");
}

TEST_F(PipelineInfoTest, AReservationByClientTokenNamesThePolicy) {
    // The three outcomes of reading the reservation: it names no copy and the request goes on, it
    // names copy 101 and so policy 10, or it names copy 999, whose lookup fails and ends the run
    // with status 9.
    const struct {
        int reservedCopy;
        uint64_t status;
        const char* line;
    } cases[] = {
        {0, 0, nullptr},
        {101, 0, "currently resource belongs to storage policy [10], copy {101]"},
        {999, 9, "Failed to get copy info based on existing reservation: CopyId [999]"},
    };
    // Proxies (106, 81) and regional policies (64) read the reservation; other
    // application types (33) take the copy asked for.
    for (uint64_t appType : {106, 81, 64, 33}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(appType);
            // Puts both reservations back on copy 101 first; the next statement then changes
            // reservation 1 alone, so reservation 2 still names copy 101. That is why no log line
            // is expected or ruled out for the case with copy 0.
            sql("UPDATE MMResourceToJob SET InUse = 0; UPDATE MMResource SET CopyId = 101");
            sql("UPDATE MMResource SET CopyId = " + std::to_string(c.reservedCopy) + " WHERE ReservationId = 1");
            capture.clear();
            ZKA_GetPipelineInfo110Req_t r = backup();
            r.appType = appType;
            // The policy is left open so that it has to be derived. Copy 101 is still named, which
            // is enough for application type 33 to succeed whatever the reservation says.
            r.archGroupId = 0;
            r.copyId = 101;
            const Answer a = post110(r);
            const bool reads = appType != 33;
            EXPECT_EQ(a.status(), reads ? c.status : 0) << c.reservedCopy;
            if (c.line) {
                // Comparing with reads checks absence as well: for application type 33 neither the
                // log line nor the event may appear.
                EXPECT_EQ(capture.contains(c.line), reads) << c.reservedCopy;
            }
            EXPECT_EQ(matest::hasEvent(capture, 9, kBackupJob), reads && c.status == 9) << c.reservedCopy;
        }
    }
}

// The reserved copy is the first one named by the job's own reservations (of
// the request's client token when it gives one): reservation 3 is another
// job's, or another token's, and a reservation without its resource row names
// no copy.
TEST_F(PipelineInfoTest, TheReservedCopyComesFromTheJobsOwnReservationsOfItsToken) {
    // Clears the copy of the job's own reservations, so the foreign reservation 3 with copy 999 is
    // the one row left that could name a copy. If it were read by mistake, the lookup of 999 would
    // fail and leave the log line that is ruled out at the end of the loop.
    const std::string copy0 = "UPDATE MMResource SET CopyId = 0;";
    const std::string named = "currently resource belongs to storage policy [10], copy {101]";
    // The exact log line that proves copy 101 was resolved to policy 10. The unbalanced bracket is
    // part of the logged text and has to stay as it is.
    const struct {
        const char* what;
        std::string change;
        uint64_t token;
        bool copyNamed;  // copy 101 is found; else none is (never copy 999), and the request goes on without
        uint64_t jobId = kBackupJob;
    } cases[] = {
        {"a reservation without its resource row", "UPDATE MMResource SET ReservationId = 4 WHERE ReservationId = 1",
         kToken, true},
        {"another job's reservation",
         copy0 + "INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES"
                 " (3, 7002, 0, 503, " + std::to_string(kToken) + ");"
                 "INSERT INTO MMResource (ReservationId, CopyId) VALUES (3, 999)",
         kToken, false},
        {"another token's reservation",
         copy0 + "INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES"
                 " (3, 7001, 0, 503, " + std::to_string(kToken + 1) + ");"
                 "INSERT INTO MMResource (ReservationId, CopyId) VALUES (3, 999)",
         kToken, false},
        {"no token: every reservation of the job", "", 0, true},
        // a job and token from 2^31 are the negative numbers their columns hold
        {"job 2^31 + 7001 and token 2^31 + 33",
         "UPDATE MMResourceToJob SET JobId_l = " + std::to_string(INT32_MIN + 7001) +
             ", ClientTokenId = " + std::to_string(INT32_MIN + 33),
         0x80000021, true, 0x80001B59},
        {"job 2^31 + 7001 without token",
         "UPDATE MMResourceToJob SET JobId_l = " + std::to_string(INT32_MIN + 7001), 0, true, 0x80001B59},
    };
    // Worked example for the upper half: the request sends job 0x80001B59, which is 2^31 + 7001,
    // while the signed column holds -2147476647. Token 0x80000021 is stored as -2147483615 in the
    // same way. Both must still find their rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes whatever the previous case did: removes reservation 3, gives the renumbered
        // resource row its id 1 back, and restores copies, job and token. The last update has no
        // condition, which is correct because reservation 3 is deleted by then.
        sql("UPDATE MMResourceToJob SET InUse = 0; DELETE FROM MMResourceToJob WHERE ReservationId = 3;"
            "DELETE FROM MMResource WHERE ReservationId = 3; UPDATE MMResource SET ReservationId = 1 WHERE"
            " ReservationId = 4; UPDATE MMResource SET CopyId = 101;"
            "UPDATE MMResourceToJob SET JobId_l = 7001, ClientTokenId = 33");
        sql(c.change);
        capture.clear();
        ZKA_GetPipelineInfo110Req_t r = backup();
        r.appType = 106;
        r.archGroupId = 0;
        r.copyId = 101;
        r.clientToken = c.token;
        r.jobId = c.jobId;
        post110(r);
        EXPECT_EQ(capture.contains(named), c.copyNamed);
        EXPECT_FALSE(capture.contains("Failed to get copy info based on existing reservation"));
    }
}

// When the override applies, the destination client becomes "client1" and reply flag 0x2000 says
// so, while mediaAgentName keeps the stream's media agent. The count of questions shows whether
// the override was consulted, which the reply alone cannot tell when the outcome is "ma1" either
// way.
TEST_F(PipelineInfoTest, TheClientBecomesItsOwnMediaAgentWhenItIsACoreMediaAgent) {
    const struct {
        const char* what;
        uint64_t pipelineFlags;
        int answer;
        bool isCore;
        uint64_t status;
        const char* destClient;
        int questions;
        uint64_t respFlags;
        int streamMediaAgent = 910;
    } cases[] = {
        {"not a core media agent", 0, 0, false, 0, "ma1", 1, 0},
        {"a core media agent", 0, 0, true, 0, "client1", 1, 0x2000},
        {"the override switched off", 0x20, 0, true, 0, "ma1", 0, 0},
        {"pipeline flag 0x1 leaves the override on", 0x1, 0, true, 0, "client1", 1, 0x2000},
        {"the question failed", 0, 1, false, 2, "", 1, 0},
        // The client writing through itself is not asked about (a failing question would end the run).
        {"the client is its stream's media agent", 0, 1, false, 0, "client1", 0, 0, 900},
    };
    for (const auto& c : cases) {
        // Matching both 900 and 910 finds reservation 1 whichever media agent the previous case
        // gave it, so this statement sets and restores in one step.
        sql("UPDATE MMResourceToJob SET InUse = 0; UPDATE MMResource SET ClientId = " +
            std::to_string(c.streamMediaAgent) + " WHERE ClientId IN (900, 910)");
        // The reset comes before the new answer is set, so that the answer survives it and the
        // count checked at the end covers this request alone.
        zk::clients::resetCoreMAOverride();
        // An answer code other than 0 makes the question itself fail. That ends the run with
        // status 2, or has no effect when the client already is its stream's media agent and
        // nothing is asked.
        zk::clients::setCoreMAOverrideAnswer(c.answer, c.isCore);
        ZKA_GetPipelineInfo110Req_t r = backup();
        r.pipelineFlags = c.pipelineFlags;
        const Answer a = post110(r);
        EXPECT_EQ(a.status(), c.status) << c.what;
        EXPECT_EQ(a.destClient, c.destClient) << c.what;
        EXPECT_EQ(a.numbers.respFlags, c.respFlags) << c.what;
        // Holds for the failed question too: the media agent's name was filled in before the run
        // ended, whereas the destination client was not.
        EXPECT_EQ(a.mediaAgentName, c.streamMediaAgent == 900 ? "client1" : "ma1") << c.what << ": the media agent's name stays";
        EXPECT_EQ(zk::clients::coreMAOverrideQuestions(), c.questions) << c.what;
    }
}

TEST_F(PipelineInfoTest, AVersion90RequestGetsTheLeadingFieldsOfTheVersion110Answer) {
    // A second job with its own reservation of the same resource. Job 7001 marks its row as used
    // in the first request, so the second request needs a free row with equal values to get a
    // comparable answer.
    sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES (3, 7002, 0, 501, 33);"
        "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, ClientId, DrivePoolId,"
        " MasterPoolId, MediaGroupId) VALUES (3, 101, 1, 300, 1, 910, 50, 60, 80)");
    ZKA_GetPipelineInfo110Req_t r110 = backup();
    ZKA_GetPipelineInfo90Req_t r90 = backup(7002);
    const Answer a110 = post110(r110);
    const Answer a90 = post(0x0D000164, r90);
    ASSERT_EQ(a110.status(), 0u);
    // The reply's words after the deployment id; the texts are compared below.
    const auto words = [](const ZKA_GetPipelineInfo90Resp_t& resp) {
        std::vector<uint64_t> numbers;
        // Word 0 is the deployment id, compared on its own below. The skipped indices are the six
        // text pointers, whose addresses differ between two replies even when the texts agree;
        // words from 40 on are not compared. The indices follow the struct's layout, so a field
        // added or moved there means changing them here.
        for (size_t i = 1; i < sizeof resp / 8; ++i) {
            if (i == 2 || i == 7 || i == 8 || i == 11 || i == 12 || i == 15 || i >= 40) continue;
            uint64_t word = 0;
            // memcpy reads the word without breaking the aliasing rules, which a cast to a
            // uint64_t pointer would do.
            std::memcpy(&word, reinterpret_cast<const char*>(&resp) + 8 * i, 8);
            numbers.push_back(word);
        }
        return numbers;
    };
    EXPECT_EQ(a90.numbers.quadrelId, a110.numbers.quadrelId);
    EXPECT_EQ(words(a90.numbers), words(a110.numbers));
    EXPECT_EQ(a90.numbers.status, 0u);
    EXPECT_EQ(a90.archGroupName, a110.archGroupName);
    EXPECT_EQ(a90.mediaAgentName, a110.mediaAgentName);
    EXPECT_EQ(a90.srcInterface, a110.srcInterface);
    EXPECT_EQ(a90.destClient, a110.destClient);
}

// ---- Restores ----

// Only the version-110 request picks a restore's copy by copy precedence; a
// version-90 restore that names no copy reads the policy's default copy 101.
TEST_F(PipelineInfoTest, OnlyVersion110PicksARestoresCopyByPrecedence) {
    // Archive file 600 has its one archFileCopy row on copy 102. With no copy named, version 110
    // therefore finds 102, while version 90 answers 101 from the same input.
    ZKA_GetPipelineInfo110Req_t r110 = restore();
    r110.copyId = 0;
    // Copied after copyId was cleared, so both requests leave the copy open, and before
    // copyPrecedence is set below.
    ZKA_GetPipelineInfo90Req_t r90 = r110;
    const Answer a110 = post110(r110);
    EXPECT_EQ(a110.status(), 0u);
    EXPECT_EQ(a110.numbers.copyId, 102u) << "the copy that holds archive file 600";
    const Answer a90 = post(0x0D000164, r90);
    EXPECT_EQ(a90.status(), 0u);
    EXPECT_EQ(a90.numbers.copyId, 101u);
    // Asking for one particular precedence restricts the choice to copy 101, and there is no
    // falling back to 102: the run ends with status 1 and no copy.
    r110.copyPrecedence = 1;  // copy 101 does not hold archive file 600
    const Answer none = post110(r110);
    EXPECT_EQ(none.status(), 1u);
    EXPECT_EQ(none.numbers.copyId, 0u);
}

TEST_F(PipelineInfoTest, ARestoreReadsThroughTheChoosersMediaAgentNamingTheJobsMediaAgentsEscaped) {
    // The first name contains a quote and angle brackets, which have to arrive in the logged XML
    // as entities, or the list could not be parsed. The null entry must not be skipped: it still
    // produces an element, so the list keeps its three entries in their order.
    const char* current[] = {"ma\"1<x>", nullptr, "ma2"};  // a name the client left out is the empty name
    ZKA_GetPipelineInfo110Req_t r = restore();
    r.curMediaAgentCount = 3;
    r.curMediaAgents = current;
    const Answer a = post110(r);
    ASSERT_EQ(a.status(), 0u);
    EXPECT_EQ(a.mediaAgentName, "ma2");
    EXPECT_EQ(a.numbers.restoreMediaAgentId, 911u);
    EXPECT_EQ(a.numbers.mediaGroupId, 81u);
    // For a restore this field holds a stream number, unlike for a backup, where it is the
    // resource id such as 501.
    EXPECT_EQ(a.numbers.RCID, 2u) << "the stream the chooser names";
    EXPECT_EQ(a.numbers.libraryId, 71u);
    EXPECT_EQ(a.numbers.copyId, 102u);
    EXPECT_EQ(a.destInterface, "ma2.net");
    EXPECT_TRUE(capture.contains("Input : Current MediaAgents[<curMediaAgents><MediaAgent name=\"ma&quot;1&lt;x&gt;\"/>"
                                 "<MediaAgent name=\"\"/><MediaAgent name=\"ma2\"/></curMediaAgents>]."));
    EXPECT_EQ(catalog.scalar("SELECT intData FROM JMMisc WHERE jobId = 55 AND itemType = 84"), 102)
        << "the restore job records the copy it reads";
}

// The order of the checks shows in the statuses: an empty client name fails at the lookup with
// status 20, before the comparison with the peer could refuse it with status 2. A zero archive
// file or deployment ends with status 34 and an event.
TEST_F(PipelineInfoTest, RestoreFailuresEndTheRunWithTheirStatus) {
    const struct {
        const char* what;
        const char* client;
        uint64_t archiveFileId, mediaInfoRequested;
        uint64_t status;
        const char* line;
        int event;  // the major event raised, or 0
        uint32_t quadrelId = 2;
    } cases[] = {
        {"another client than the peer", "dest12", 600, 0, 2,
         "Refused the restore pipeline to client [dest12]: the requesting peer does not act for it", 0},
        {"no client named", "", 600, 0, 20, "getClientId returns error", 0},
        {"no archive file", "client1", 0, 0, 34, "Invalid parameter: archiveFileId [0] quadrelId [2]", 0x50000032},
        {"no deployment", "client1", 600, 0, 34, "Invalid parameter: archiveFileId [600] quadrelId [0]", 0x50000032, 0},
        {"an archive file without media", "client1", 600, 1, 2, nullptr, 0},
    };
    // Applies to all cases but matters to the last one, which alone asks for media. Its request is
    // otherwise valid, so the missing first chunk is what fails it.
    sql("UPDATE archChunkMapping SET chunkNumber = 2 WHERE archFileId = 600");  // no first chunk, so no medium
    for (const auto& c : cases) {
        capture.clear();
        ZKA_GetPipelineInfo110Req_t r = restore(c.client);
        r.archiveFileId = c.archiveFileId;
        r.mediaInfoRequested = static_cast<uint32_t>(c.mediaInfoRequested);
        r.quadrelId = c.quadrelId;
        const Answer a = post110(r);
        EXPECT_EQ(a.status(), c.status) << c.what;
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line)) << c.what;
        }
        if (c.event) {
            EXPECT_TRUE(matest::hasEvent(capture, c.event, kRestoreJob)) << c.what;
        }
    }
    // The log is cleared at the start of each case, so what it holds after the loop comes from the
    // last one, the archive file without media.
    EXPECT_TRUE(capture.contains("error getting media info 2"));
    EXPECT_TRUE(capture.contains("error in getpipeline 2"));
}

TEST_F(PipelineInfoTest, ARestoreAskingForMediaGetsTheMediumOfTheFirstChunk) {
    // Marks the medium that the request must reach: archive file 600 leads by its first chunk to
    // volume 301, and that volume names the medium. The values 8 and 1 are then expected unchanged
    // in the reply.
    sql("UPDATE MMMedia SET MediaTypeId = 8, MediaLocation = 1 WHERE MediaId = (SELECT MediaId FROM MMVolume"
        " WHERE VolumeId = 301)");
    ZKA_GetPipelineInfo110Req_t r = restore();
    r.mediaInfoRequested = 1;
    const Answer a = post110(r);
    EXPECT_EQ(a.status(), 0u);
    EXPECT_EQ(a.numbers.mediaType, 8u);
    EXPECT_EQ(a.numbers.mediaLocation, 1u);
}

TEST_F(PipelineInfoTest, TheClientsPrivateKeyIsOpenedOnlyForDataOutsideADedupStore) {
    // The catalogue gets a public key but nothing that would let the private key be opened, so an
    // attempt to open it fails visibly with status 2. Status 0 with rsaKeysPresent 1 thus means
    // that no attempt was made.
    sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (900, 'RSA Public Key', 'pub');"
        "INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, SIDBStoreAliasName) VALUES (7, 's7', 's7')");
    const struct {
        const char* what;
        const char* setup;
        uint64_t status;
    } cases[] = {
        {"a client key pair", "", 2},
        {"data in a dedup store",
         "UPDATE archGroupCopy SET dedupeFlags = 0x40000 WHERE id = 102;"
         "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (102, 7)",
         0},
        {"no public key", "DELETE FROM APP_ClientProp", 0},
    };
    // The setups add up: once copy 102 is linked to store 7 it stays linked, so the last case runs
    // with the store as well and differs from the second by the deleted key.
    for (const auto& c : cases) {
        if (*c.setup) sql(c.setup);
        capture.clear();
        const Answer a = post110(restore());
        EXPECT_EQ(a.status(), c.status) << c.what;
        // The first letter of the setup identifies the case: the one starting with D deletes the
        // key. A further case whose setup starts with D would be misjudged here.
        EXPECT_EQ(a.numbers.rsaKeysPresent, *c.setup == 'D' ? 0u : 1u) << c.what;
        EXPECT_EQ(a.numbers.SIDBStoreId, *c.setup ? 7u : 0u) << c.what;
        EXPECT_EQ(capture.contains("Error in unlockPriKey() for jobId [55] clientId [900]"), c.status == 2) << c.what;
    }
}

// Media agent 911 is powered off; the test's clock moves only with the sleeps.
TEST_F(PipelineInfoTest, ARestoreWaitsForAPoweredOffMediaAgentAndAsksTheChooserOnceMore) {
    // Takes the place of real time for media agent 911, so the long waits for it to power on cost
    // the test nothing.
    matest::PowerOnClock clock(911);
    // With 150 the host comes online during the wait, and asking the chooser again yields "ma2".
    // With -1 it stays off, and the run gives up with status 346 and no media agent.
    const struct {
        long long onlineAfter;
        uint64_t status;
        const char* mediaAgent;
    } cases[] = {{150, 0, "ma2"}, {-1, 346, ""}};
    for (const auto& c : cases) {
        // Powers the host off again for each case, since the first one ends with it online.
        sql("UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 911");
        // Starts each case from zero, so the check at the end of the loop measures the wait of
        // this request and not an earlier one.
        clock.micros = 0;
        clock.onlineAfter = c.onlineAfter;
        const Answer a = post110(restore());
        EXPECT_EQ(a.status(), c.status) << c.onlineAfter;
        EXPECT_EQ(a.mediaAgentName, c.mediaAgent) << c.onlineAfter;
        EXPECT_GT(clock.micros.load(), 0u) << "the request waited";
    }
}

// A live restore takes the media agent of the newest row its job recorded for
// the archive file (item 45); rows of another item, archive file, job or
// deployment are no candidates, however new.
TEST_F(PipelineInfoTest, ALiveRestoreReadsThroughTheMediaAgentItsJobRecorded) {
    // Media agent 910 is of release 15: the simple-transfer bit of its host record is not for it.
    sql("UPDATE MMHost SET Attribute = 0x320 WHERE ClientId = 910;"
        "INSERT INTO JMMisc (id, jobId, itemType, intData, data, quadrelId) VALUES"
        " (1, 55, 45, 911, '600', 2), (2, 55, 45, 910, '600', 2),"  // older and newest
        " (3, 55, 44, 911, '600', 2), (4, 55, 46, 911, '600', 2),"  // other items
        " (5, 55, 45, 911, '601', 2), (6, 56, 45, 911, '600', 2),"  // another file, another job
        " (7, 55, 45, 911, '600', 3)");                              // another deployment
    ZKManageDBForJM jobs(nullptr);
    // A positive option is stored first to show that its presence alone does not lead to the
    // recorded media agent; the value has to be 0. The entry in deployment 1 does hold 0 and would
    // give the wrong result if options were looked up by job id alone.
    ASSERT_TRUE(jobs.insertJobOptions(2, kRestoreJob, 162972553, "PROXYFORSNAPCLIENTS_CLIENT_ID", 5, "", false));
    // The same job id's 0 in deployment 1 is another job's option.
    ASSERT_TRUE(jobs.insertJobOptions(1, kRestoreJob, 162972553, "PROXYFORSNAPCLIENTS_CLIENT_ID", 0, "", false));
    ZKA_GetPipelineInfo110Req_t r = restore();
    r.pipelineFlags = 0x2;
    // Serves as the check for the positive option and also as the baseline from which the next
    // expected answer is built.
    const Answer chosen = post110(r);  // a positive option is not used: the chooser's media agent 911
    ASSERT_EQ(chosen.status(), 0u);
    EXPECT_EQ(chosen.mediaAgentName, "ma2");

    // Stored for the same job and option as before; from here on the value 0 is the one that
    // counts.
    ASSERT_TRUE(jobs.insertJobOptions(2, kRestoreJob, 162972553, "PROXYFORSNAPCLIENTS_CLIENT_ID", 0, "", false));
    // The chooser is not asked: its media group, stream, library and media
    // agent stay unset; the data goes to media agent 910 ("ma1") by its host
    // record.
    Answer expected = chosen;
    // The recorded path reports the host name "ma1.net" as the media agent's name, where the
    // chooser reports the short "ma2". Fields not changed here must equal those of the first
    // answer, so an unexpected difference in any of them is caught too.
    expected.mediaAgentName = "ma1.net";
    expected.destInterface = "ma1.net";
    expected.destClient = "ma1";
    expected.numbers.restoreMediaAgentId = 0;
    expected.numbers.mediaGroupId = 0;
    expected.numbers.RCID = 0;
    expected.numbers.libraryId = 0;
    // Attribute 0x320 consists of 0x200, 0x100 and 0x20. The first two bits set reply flags 0x2
    // and 0x1; the third would ask for simple transfer but is ignored for release 15, so
    // useSimpleDataTransfer stays as it was.
    expected.numbers.respFlags = chosen.numbers.respFlags | 0x3;
    expectSameFields(post110(r), expected);

    // Only the subclients of these application types restore live; another type (2) asks the chooser.
    for (int appType : {1, 11, 17, 18, 19, 20, 21, 29, 33, 34, 36, 38, 42, 43, 63, 64, 74, 2}) {
        sql("UPDATE APP_Application SET appTypeId = " + std::to_string(appType) + " WHERE id = 500");
        // The last type in the list is the counter-example. The media agent's name is enough to
        // tell the paths apart: "ma1.net" is the recorded one, "ma2" the chooser's.
        EXPECT_EQ(post110(r).mediaAgentName, appType == 2 ? "ma2" : "ma1.net") << appType;
    }
}

// The chooser's media agent 911 tells by its host attribute how the data
// moves: simple transfer (0x20) only from a release above 15, reply flags 0x1
// and 0x2 by bits 0x100 and 0x200; bit 0x1 is none of them.
TEST_F(PipelineInfoTest, ARestoreTakesTheChosenMediaAgentsHostAttributeByItsRelease) {
    // The release limits simple transfer alone: with release 15 and attribute 0x320 the transfer
    // bit is dropped, yet both reply flags are still set.
    const struct {
        int release;
        int attribute;
        uint64_t simpleTransfer, flags;
    } cases[] = {{16, 0x20, 1, 0}, {16, 0x1, 0, 0}, {15, 0x320, 0, 0x3}};
    for (const auto& c : cases) {
        sql("UPDATE APP_Client SET releaseId = " + std::to_string(c.release) + " WHERE id = 911;"
            "UPDATE MMHost SET Attribute = " + std::to_string(c.attribute) + " WHERE ClientId = 911");
        const Answer a = post110(restore());
        ASSERT_EQ(a.status(), 0u) << c.attribute;
        EXPECT_EQ(a.mediaAgentName, "ma2") << c.attribute;
        EXPECT_EQ(a.numbers.useSimpleDataTransfer, c.simpleTransfer) << c.attribute;
        EXPECT_EQ(a.numbers.respFlags & 0x3, c.flags) << c.attribute;
    }
}

// Job options are read only under pipeline flag 0x2: then a snapshot client
// (type 106) reads through the proxy its job names, and a live restore through
// the media agent its job recorded (910, "ma1"). A job word from 2^31 is the
// negative number that the options and the recorded row hold.
TEST_F(PipelineInfoTest, OnlyPipelineFlag0x2ReadsTheJobsProxyOrRecordedMediaAgent) {
    // The signed form of the job word 0x80000037, which is 2^31 + 55: as a 32-bit column value it
    // is -2147483593. Rows are stored under this number while the request sends the unsigned word.
    constexpr long long kJobOfUpperHalf = INT32_MIN + 55;
    sql("INSERT INTO JMMisc (id, jobId, itemType, intData, data, quadrelId) VALUES (1, 55, 45, 910, '600', 2),"
        " (2, " + std::to_string(kJobOfUpperHalf) + ", 45, 910, '600', 2);"
        "INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (" + std::to_string(kJobOfUpperHalf) + ", 2, 5)");
    // The form of the name tells which path was taken: "ma1.net" comes from the proxy or the
    // recorded row, "ma2" from the ordinary chooser, and "ma2.net" from the choice made under flag
    // 0x1. A storedJob that differs from jobId leaves the request without an option of its own.
    const struct {
        const char* what;
        int appType, option;
        uint64_t pipelineFlags;
        const char* mediaAgent;
        uint64_t jobId = kRestoreJob;  // the word sent
        long long storedJob = kRestoreJob;
    } cases[] = {
        {"a snapshot client's proxy", 106, 910, 0x2, "ma1.net"},
        {"a snapshot client's proxy option 0 names none: the chooser's", 106, 0, 0x2, "ma2"},
        {"a request without a job reads no option: the chooser's", 106, 910, 0x2, "ma2", 0, 0},
        {"a live restore", 33, 0, 0x2, "ma1.net"},
        {"flag 0x1 alone reads no option: the chooser's 911", 33, 0, 0x1, "ma2.net"},
        {"a snapshot client's proxy, job 2^31 + 55", 106, 910, 0x2, "ma1.net", 0x80000037, kJobOfUpperHalf},
        {"a live restore, job 2^31 + 55", 33, 0, 0x2, "ma1.net", 0x80000037, kJobOfUpperHalf},
        // The option stored for another job: none to read.
        {"a snapshot client without a proxy option: the chooser's", 106, 910, 0x2, "ma2", kRestoreJob, 99},
        {"a live restore without the option: the chooser's", 33, 0, 0x2, "ma2", kRestoreJob, 99},
    };
    ZKManageDBForJM jobs(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Options of earlier cases have to go, or a case that expects none for its job would find
        // one left over from before.
        sql("DELETE FROM JMJobOptions; UPDATE APP_Application SET appTypeId = " + std::to_string(c.appType) +
            " WHERE id = 500");
        ASSERT_TRUE(jobs.insertJobOptions(2, static_cast<unsigned long>(c.storedJob), 162972553,
                                          "PROXYFORSNAPCLIENTS_CLIENT_ID", c.option, "", false));
        ZKA_GetPipelineInfo110Req_t r = restore();
        r.jobId = c.jobId;
        r.pipelineFlags = c.pipelineFlags;
        const Answer a = post110(r);
        ASSERT_EQ(a.status(), 0u);
        EXPECT_EQ(a.mediaAgentName, c.mediaAgent);
    }

    // A live restore whose recorded rows cannot be read: the chooser's.
    sql("DELETE FROM JMJobOptions; DROP TABLE JMMisc");
    ASSERT_TRUE(jobs.insertJobOptions(2, kRestoreJob, 162972553, "PROXYFORSNAPCLIENTS_CLIENT_ID", 0, "", false));
    // The option still asks for the recorded media agent, but the table holding the record is
    // gone. The failure is logged and the run goes on with the chooser instead of ending.
    ZKA_GetPipelineInfo110Req_t live = restore();
    live.pipelineFlags = 0x2;
    EXPECT_EQ(post110(live).mediaAgentName, "ma2");
    EXPECT_TRUE(capture.contains("Failed to get one row from JMMisc table."));

    // A proxy without a host record fails the run with its event.
    sql("DELETE FROM JMJobOptions; UPDATE APP_Application SET appTypeId = 106 WHERE id = 500");
    // Client 913 is named as proxy but has no host record. Unlike the unreadable table above, this
    // does not fall back to the chooser: the job named a particular proxy, and the run ends with
    // status 2.
    ASSERT_TRUE(jobs.insertJobOptions(2, kRestoreJob, 162972553, "PROXYFORSNAPCLIENTS_CLIENT_ID", 913, "", false));
    capture.clear();
    EXPECT_EQ(post110(live).status(), 2u);
    EXPECT_TRUE(matest::hasEvent(capture, 0x50000012, kRestoreJob));
}

// Under flag 0x1 a live restore of blocks takes the media agent that
// archRestoreMediaAgentForSnap names: its refusals end the run with their own
// status and event, and a failing procedure with status 2.
zk::db::DBRowValues g_snapChoice;
// Yields the one row in g_snapChoice: error code, client id and host name, in that order. A test
// sets the row before it posts its request.
int snapChoiceBody(zk::db::ProcCall& call) {
    call.yield(g_snapChoice);
    return 0;
}

TEST_F(PipelineInfoTest, ABlockLevelLiveRestoreEndsWithTheSnapChoosersRefusal) {
    zk::test::ProcedureStandIn standIn("archRestoreMediaAgentForSnap", &snapChoiceBody);
    // Codes 357 and 383 are passed on as the reply's status, any other nonzero answer such as 7
    // becomes 436, and a call that fails outright gives 2.
    const struct {
        const char* what;
        long long answer;  // the procedure's error code; -1: the call fails
        uint64_t status;
        int event;
    } cases[] = {
        {"offline", 357, 357, 0x3E000079},
        {"not enabled", 383, 383, 0x3E0000AC},
        {"any other answer", 7, 436, 0x3E00045D},
        {"the procedure fails", -1, 2, 0x50000012},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        capture.clear();
        // The row names a usable media agent even when the code is a refusal, so the run has to go
        // by the code and cannot succeed on the strength of the id.
        g_snapChoice = {zk::db::DBValue(c.answer), zk::db::DBValue(911LL), zk::db::DBValue(std::string("ma2"))};
        if (c.answer < 0) zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archRestoreMediaAgentForSnap");
        ZKA_GetPipelineInfo110Req_t r = restore();
        r.pipelineFlags = 0x1;
        EXPECT_EQ(post110(r).status(), c.status);
        EXPECT_TRUE(matest::hasEvent(capture, c.event, kRestoreJob));
    }
    EXPECT_TRUE(capture.contains("Error retrieving MediaAgent for snap. appId [500]"));
}

// The restore's parameters read, after which the destination client is removed.
zk::db::ProcBody g_params = nullptr;
// Runs the real procedure before deleting the client, so the parameters are read while the client
// exists and the next lookup of it finds nothing. g_params must be set beforehand, as it is called
// without a check.
int paramsThenClientRemoved(zk::db::ProcCall& call) {
    const int rc = g_params(call);
    zk::test::execStatement(nullptr, "DELETE FROM APP_Client WHERE name = 'client1'", {});
    return rc;
}

// A destination client removed while the run goes on names no client to
// choose for: status 2, and the snap chooser is never asked.
// A chosen media agent without a client id is looked up by its host name:
// found, the data goes to it; unknown, the run ends with status 20.
TEST_F(PipelineInfoTest, ABlockLevelLiveRestoresMediaAgentWithoutIdIsFoundByItsHostName) {
    zk::test::ProcedureStandIn chooser("archRestoreMediaAgentForSnap", &snapChoiceBody);
    const struct {
        const char* name;
        uint64_t status;
        const char* destClient;
    } cases[] = {{"ma2.net", 0, "ma2"}, {"nowhere.net", 20, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Code 0 accepts the choice, while client id 0 leaves the host name as the one way to find
        // the media agent. From "ma2.net" the reply then gives the client name "ma2".
        g_snapChoice = {zk::db::DBValue(0LL), zk::db::DBValue(0LL), zk::db::DBValue(std::string(c.name))};
        ZKA_GetPipelineInfo110Req_t r = restore();
        r.pipelineFlags = 0x1;
        const Answer a = post110(r);
        EXPECT_EQ(a.status(), c.status);
        EXPECT_EQ(a.destClient, c.destClient);
    }
    EXPECT_TRUE(capture.contains("getClientId returns error [100] for mediaAgent [nowhere.net]"));
}

TEST_F(PipelineInfoTest, ABlockLevelLiveRestoreToAClientRemovedMeanwhileFails) {
    zk::test::ProcedureStandIn chooser("archRestoreMediaAgentForSnap", &snapChoiceBody);
    // An answer that would let the run succeed, so the status 2 expected below has to come from
    // the missing destination client.
    g_snapChoice = {zk::db::DBValue(0LL), zk::db::DBValue(911LL), zk::db::DBValue(std::string("ma2"))};
    // Fetched before the wrapper is registered under the same name. In the opposite order the
    // lookup would return the wrapper, which would then call itself without end.
    g_params = zk::db::findProcedure("archBackupRestoreParam");
    zk::test::ProcedureStandIn params("archBackupRestoreParam", &paramsThenClientRemoved);
    ZKA_GetPipelineInfo110Req_t r = restore();
    r.pipelineFlags = 0x1;
    const Answer a = post110(r);
    EXPECT_EQ(a.status(), 2u);
    EXPECT_TRUE(capture.contains("Error retrieving client Id for client:client1"));
}

// ---- The in-process core of version 90 ----

TEST_F(PipelineInfoTest, TheVersion90CoreTakesItsStreamOnTheParameterRowsCopyAndNeverWaits) {
    ZKA_GetPipelineInfo90Req_t r = backup();
    // For a version-110 request flag 0x8 would mean parameters only. Setting it here shows that
    // this core allocates a stream regardless.
    r.pipelineFlags = 0x8 | 0x20;
    ZKA_GetPipelineInfo90Resp_t resp;
    // Called directly, the core both returns the status and stores it in the reply, and leaves the
    // texts for the test to free.
    EXPECT_EQ(hx.getPipelineInfo(&r, resp, false, 1), 0);
    EXPECT_EQ(resp.status, 0u);
    EXPECT_EQ(resp.RCID, 501u) << "a stream despite the flags";
    EXPECT_EQ(resp.copyId, 101u);
    EXPECT_STREQ(resp.destInterface, "ma1.net");
    releaseTexts(resp);

    // A cloud laptop client is its own media agent, without a stream left too.
    sql("UPDATE MMResourceToJob SET InUse = 1");
    ZKA_GetPipelineInfo90Resp_t own;
    // Passing true makes the client its own media agent. With both streams in use the run still
    // succeeds with RCID 0, where a request that needs a stream would fail.
    hx.getPipelineInfo(&r, own, true, 1);
    EXPECT_EQ(own.status, 0u);
    EXPECT_EQ(own.RCID, 0u);
    EXPECT_EQ(own.respFlags & 0x2000, 0x2000u);
    EXPECT_STREQ(own.pipelineDestClientName, "client1");
    releaseTexts(own);

    // Counts the power-on waits (15 s and more); short pauses, such as another
    // test process holding a named lock, still pass.
    int sleeps = 0;
    // Long sleeps are counted without being carried out, so an unwanted wait would fail the check
    // below instead of stalling the test. The lambda refers to the local counter and is taken out
    // again by TearDown.
    zk::seams::setSleeper([&](uint64_t ms) {
        if (ms >= 1000) ++sleeps;
        else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    sql("UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 911");
    ZKA_GetPipelineInfo90Req_t powered = restore();
    ZKA_GetPipelineInfo90Resp_t off;
    // Ends with 346 at once, the status that the session's version-110 request reaches only after
    // waiting in vain for the host to power on.
    EXPECT_EQ(hx.getPipelineInfo(&powered, off, false, 1), 346);
    EXPECT_EQ(off.status, 346u);
    EXPECT_EQ(sleeps, 0);
    releaseTexts(off);
}

}  // namespace
