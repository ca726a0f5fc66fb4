/*
 * Exercises the copy pipeline request in its layouts 70, 80 and 90, from the raw request to the
 * reply, the log and the mark left in the catalogue. A test shapes the catalogue rows on top of
 * the fixture's one reserved stream, builds a request and sends it through post, which runs it in
 * the served ArchiveManagerHX and copies the reply while it is being sent. Version 90 names the
 * reservation by resource id, while version 70 searches the job's free streams of the copy.
 * Success leaves InUse at 1, so tests with several requests reset it between them, except where
 * the used stream is the point.
 */
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/datapath/CopyPipelineMsgs.h"
#include "service/datapath/StreamAllocation.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

constexpr long long kJob = 8001;
constexpr uint64_t kRCID = 601;
// Each code must be posted with the Reply type of the same version, because post compares the
// length of what was sent with the size of that type.
constexpr uint64_t kCopy70 = 0x0D0000F6;
constexpr uint64_t kCopy80 = 0x0D00011F;
constexpr uint64_t kCopy90 = 0x0D00014A;

// The texts of a reply, read while it is sent; a null text fails the test.
struct Texts {
    std::string destMediaAgent, srcInterface, srcName, destInterface, destName;
};

// The failure is not fatal and an empty string comes back, since building a std::string from a
// null pointer is undefined. The test thus goes on and can still report its other checks.
std::string text(const char* value) {
    if (value == nullptr) ADD_FAILURE() << "a reply text is null";
    return value ? value : "";
}

// The reply is a plain copy of the bytes sent, so its text pointers may no longer be valid once
// post returns. Tests compare the strings held here and take only numbers from the reply.
template <class Reply>
struct Answer {
    Reply reply;
    Texts texts;
    std::vector<std::string> extraTexts;  // version 90's last two
};

// Job 8001 copies to the secondary copy 102 of policy 10, whose stream 1 lies
// on media group 81 (drive pool 51, a disk pool of library 71, media agent
// ma2 = client 911); the media manager reserved that stream for the job under
// resource id 601. The source is read by ma1 (client 910). No interface pair
// is configured, so the pipe runs between the two network host names.
class CopyPipelineTest : public matest::MediaAgentTest {
protected:
    // ReservationId 11 ties the two rows together: MMResourceToJob holds the job, the resource id
    // and the InUse mark, while MMResource holds the copy, the stream and where it lies. The
    // stream starts out free, so an InUse of 1 after a request was set by that request.
    void SetUp() override {
        MediaAgentTest::SetUp();
        sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID) VALUES (11, 8001, 0, 601);"
            "INSERT INTO MMResource (ReservationId, CopyId, StreamId, ClientId, DrivePoolId, MasterPoolId,"
            " MediaGroupId) VALUES (11, 102, 1, 911, 51, 61, 81)");
    }

    // Copy 102 deduplicates into store 7 at policy level 2, is encrypted and
    // throttled; it copies from copy 101 (store 5, extended flag 0x400). Its
    // media agent's host attribute carries 0x20, 0x100 and 0x200.
    void dedupCopy() {
        // The two stores differ in each value that a reply can carry: store 7 has minimum size 32,
        // signature type 2 and factor 3, store 5 has 16, 1 and 1. A mix-up of destination and
        // source store therefore shows in the reply. The dedup flags 0x140004 are 0x100000,
        // 0x40000 and 0x4, and the copy flags 0xC00000 are 0x800000 and 0x400000.
        sql("UPDATE archGroup SET flags = 32, SIBlockSizeKB = 128 WHERE id = 10;"
            "UPDATE archGroupCopy SET dedupeFlags = 0x140004, flags = 0xC00000, SIDBStoreId = 7, sourceCopyId = 101,"
            " encType = 3, NWWriteSpeed = 500, maxCacheDBSizeMB = 1024 WHERE id = 102;"
            "UPDATE archGroupCopy SET SIDBStoreId = 5, extendedFlags = 0x400 WHERE id = 101;"
            "INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, MinObjSizeKB, SignatureType, flags, DedupFactor)"
            " VALUES (7, 'ddb7', 32, 2, 0x20001, 3), (5, 'ddb5', 16, 1, 0, 1);"
            "UPDATE MMHost SET Attribute = 0x320 WHERE ClientId = 911");
    }

    // The defaults describe the reservation made in SetUp, so a test passes only what it wants to
    // be wrong. A null source media agent is a permitted argument and is sent as it is.
    static ZKA_GetCopyPipelineInfo90Req_t request90(const char* srcMediaAgent = "ma1", uint64_t rcid = kRCID) {
        ZKA_GetCopyPipelineInfo90Req_t req;
        req.jobId = kJob;
        req.destCopyId = 102;
        req.destStream = 1;
        req.destRCId = rcid;
        req.srcMediaAgent = srcMediaAgent;
        return req;
    }

    // No resource id is set for this version, so the job, the copy and the stream number together
    // have to identify the reservation.
    static ZKA_GetCopyPipelineInfo70Req_t request70(long long job = kJob, uint64_t stream = 1) {
        ZKA_GetCopyPipelineInfo70Req_t req;
        req.jobId = job;
        req.destCopyId = 102;
        req.destStream = stream;
        req.srcMediaAgent = "ma1";
        return req;
    }

    // Sends one request and returns its reply. The request is taken by value because the buffer
    // points at it and it has to live until the call is over. Its type also gives the length sent,
    // so the caller's choice of request type decides which layout the server receives.
    template <class Reply, class Request>
    Answer<Reply> post(uint64_t code, Request req) {
        Answer<Reply> answer;
        int sent = 0;
        // The sink captures locals by reference and runs while the request is served. The texts
        // are copied here because this is the moment at which the reply's pointers can be read.
        net.setSink([&](uint64_t, uint64_t, const void* data, size_t length) {
            ++sent;
            // A failed assertion leaves only this lambda, not post or the test. It keeps a reply
            // of another size from being read as a Reply, and since the count was raised before
            // it, the check for one reply still holds.
            ASSERT_EQ(length, sizeof(Reply));
            answer.reply = *static_cast<const Reply*>(data);
            const CopyPipelineHead_t& h = answer.reply.head;
            answer.texts = {text(h.destMediaAgent), text(h.srcInterface), text(h.pipelineSrcClientName),
                            text(h.destInterface), text(h.pipelineDestClientName)};
            // The two further texts exist only in version 90's reply type, so the branch has to be
            // discarded at compile time for the other types.
            if constexpr (std::is_same_v<Reply, ZKA_GetCopyPipelineInfo90Resp_t>)
                answer.extraTexts = {text(answer.reply.unusedText32), text(answer.reply.unusedText33)};
        });
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        served.post(code, 0, &buffer);
        // The sink refers to locals of this call, so it is removed before they go out of scope.
        net.setSink(nullptr);
        EXPECT_EQ(sent, 1) << "one reply";
        return answer;
    }

    // Reads the mark from the reservation's row itself, which shows whether a request changed the
    // catalogue whatever its reply says.
    long long inUse(uint64_t rcid = kRCID) {
        return catalog.scalar("SELECT InUse FROM MMResourceToJob WHERE RCID = " + std::to_string(rcid));
    }

    // The text sought contains InUse[1], so a dump counts only if it was written while reservation
    // 11 was in use. Lines stay in the capture until it is cleared, so a caller that sends several
    // requests clears it before each.
    bool reservationsDumped() {
        for (const auto& line : capture.lines())
            if (line.tag == "ArMgrHX::logResourceReservation" &&
                line.text.find("ReservationId[11] InUse[1] RCID[601]") != std::string::npos)
                return true;
        return false;
    }

    // The order of these three members matters: the session takes the address of the network and
    // the manager that of the session. Members are built from top to bottom and destroyed in
    // reverse, so each outlives the one that points to it.
    InProcessNetwork net{"auxcopy"};
    ZkSessionSend session{&net};
    ArchiveManagerHX served{&session};
};

TEST_F(CopyPipelineTest, Version90AnswersTheStreamTheDedupParametersAndThePipe) {
    dedupCopy();
    const auto a = post<ZKA_GetCopyPipelineInfo90Resp_t>(kCopy90, request90());
    const auto& r = a.reply;
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(inUse(), 1) << "the stream is marked in use for the job";
    EXPECT_EQ(r.head.destMediaGroupId, 81u);
    EXPECT_EQ(r.head.destLibraryId, 71u);
    EXPECT_EQ(a.texts.destMediaAgent, "ma2");
    EXPECT_EQ(a.texts.srcInterface, "ma1.net");
    EXPECT_EQ(a.texts.destInterface, "ma2.net");
    EXPECT_EQ(a.texts.srcName, "ma1");
    EXPECT_EQ(a.texts.destName, "ma2");
    EXPECT_EQ(r.head.pipelineSrcZkdPort, 8400u);
    EXPECT_EQ(r.head.pipelineSrcEvmgrCPort, 8401u);
    EXPECT_EQ(r.head.pipelineDestZkdPort, 8400u);
    EXPECT_EQ(r.head.pipelineDestEvmgrCPort, 8401u);
    // Copy 101 has store 5, which makes the source deduplicated, and copy 102 has store 7 on a
    // disk pool, which makes it a target.
    EXPECT_EQ(r.head.isZKSingleInstanceSource, 1u);
    EXPECT_EQ(r.head.isZKSingleInstanceTarget, 1u);
    EXPECT_EQ(r.head.singleInstMinObjSizeKB, 32u);
    EXPECT_EQ(r.head.signatureModuleWhere, 0u) << "dedup flag 0x100000 keeps signatures off the source";
    EXPECT_EQ(r.head.signatureScheme, 2u);
    EXPECT_EQ(r.head.useSimpleDataTransfer, 1u);
    EXPECT_EQ(r.head.SIDBForceSingleTagBuffer, 1u);
    EXPECT_EQ(r.SIBlockSizeKB, 128u);
    EXPECT_EQ(r.singleInstanceLevel, 2u);
    EXPECT_EQ(r.encryptWhere, 1u);
    EXPECT_EQ(r.NWWriteSpeed, 500u);
    // 0x4 and 0x40 of the copy flags, 0x8 and 0x400 of the dedup flags and
    // store, 0x80 of the source side, 0x1 and 0x2 of the host attribute.
    EXPECT_EQ(r.flags, 0x4CFu);
    // The dedup flags 0x140004 do not hold 0x80000, the bit that the client-side dedup cases
    // further down add.
    EXPECT_EQ(r.isClientSideDedupEnabled, 0u);
    EXPECT_EQ(r.clientSideCacheDBSizeMB, 1024u);
    EXPECT_EQ(r.DedupFactor, 3u);
    EXPECT_EQ(r.destSIDBStoreId, 7);
    // Both texts must be empty but not null, because text would have failed the test on a null
    // one.
    EXPECT_EQ(a.extraTexts, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(capture.contains("Get MA parameters for AUXCOPY to destCopyId [102] destStream [1] destRCId [601]: "
                                 "destMediaGroupId [81] destLibraryId [71] destMediaAgent [ma2]"));
}

TEST_F(CopyPipelineTest, Version80SendsFewerFlagsAndNoClientSideFields) {
    dedupCopy();
    // The assignment turns the version 90 request into version 80's type, so post measures and
    // sends that type.
    ZKA_GetCopyPipelineInfo80Req_t req = request90();
    const auto a = post<ZKA_GetCopyPipelineInfo80Resp_t>(kCopy80, req);
    ASSERT_EQ(a.reply.status, 0);
    EXPECT_EQ(inUse(), 1);
    EXPECT_EQ(a.reply.head.destMediaGroupId, 81u);
    EXPECT_EQ(a.texts.destMediaAgent, "ma2");
    EXPECT_EQ(a.texts.destName, "ma2") << "the destination is found by its name";
    EXPECT_EQ(a.reply.head.isZKSingleInstanceSource, 1u);
    EXPECT_EQ(a.reply.head.signatureModuleWhere, 0u);
    EXPECT_EQ(a.reply.SIBlockSizeKB, 128u);
    EXPECT_EQ(a.reply.singleInstanceLevel, 2u);
    EXPECT_EQ(a.reply.encryptWhere, 1u);
    EXPECT_EQ(a.reply.flags, 0x7u) << "0x4 of the copy flags and the host attribute's bits only";
}

TEST_F(CopyPipelineTest, Version70TakesTheStreamFromTheJobsFreeStreams) {
    dedupCopy();
    // The job's earlier free reservation is of copy 101: never a stream of copy 102.
    sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID) VALUES (10, 8001, 0, 600);"
        "INSERT INTO MMResource (ReservationId, CopyId, StreamId, ClientId, DrivePoolId, MasterPoolId,"
        " MediaGroupId) VALUES (10, 101, 1, 910, 50, 60, 80)");
    const auto a = post<ZKA_GetCopyPipelineInfo70Resp_t>(kCopy70, request70());
    ASSERT_EQ(a.reply.status, 0);
    EXPECT_EQ(inUse(), 1);
    EXPECT_EQ(inUse(600), 0) << "nor is it marked with copy 102's stream of the same number";
    EXPECT_EQ(a.reply.head.destMediaGroupId, 81u);
    EXPECT_EQ(a.reply.head.destLibraryId, 71u);
    EXPECT_EQ(a.texts.destMediaAgent, "ma2");
    EXPECT_EQ(a.texts.srcInterface, "ma1.net");
    EXPECT_EQ(a.texts.destName, "ma2");
    EXPECT_EQ(a.reply.head.isZKSingleInstanceSource, 1u);
    EXPECT_EQ(a.reply.head.isZKSingleInstanceTarget, 1u);
    EXPECT_EQ(a.reply.head.signatureModuleWhere, 1u) << "version 70 does not test dedup flag 0x100000";
    EXPECT_EQ(a.reply.encryptWhere, 1u);
    EXPECT_EQ(a.reply.flags, 0x3u) << "the host attribute's bits only";

    // The stream is now in use: a second request finds no free stream.
    const auto again = post<ZKA_GetCopyPipelineInfo70Resp_t>(kCopy70, request70());
    EXPECT_EQ(again.reply.status, 21);
}

// The job's free streams of the copy are read one reservation after another:
// the stream asked for is found behind an earlier reservation of another stream
// of the same copy, and only it is marked.
TEST_F(CopyPipelineTest, Version70FindsTheStreamBehindAnEarlierReservationOfTheCopy) {
    dedupCopy();
    // Reservation 9 has a lower id than 11 and holds stream 3 of the same copy. A search that
    // stopped at the first free reservation would miss stream 1 or mark resource id 603 instead.
    sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID) VALUES (9, 8001, 0, 603);"
        "INSERT INTO MMResource (ReservationId, CopyId, StreamId, ClientId, DrivePoolId, MasterPoolId,"
        " MediaGroupId) VALUES (9, 102, 3, 911, 51, 61, 83)");
    const auto a = post<ZKA_GetCopyPipelineInfo70Resp_t>(kCopy70, request70());
    ASSERT_EQ(a.reply.status, 0);
    EXPECT_EQ(inUse(), 1);
    EXPECT_EQ(inUse(603), 0);
    EXPECT_EQ(a.reply.head.destMediaGroupId, 81u);
}

// A job word from 2^31 is the negative number that the reservations keep:
// version 70 finds that job's free stream and marks it, whether the word comes
// widened with its sign or not.
TEST_F(CopyPipelineTest, Version70TakesTheFreeStreamOfAJobFrom2To31) {
    dedupCopy();
    // INT32_MIN + 8001 is -2147475647, the value that the catalogue row keeps.
    constexpr long long kJobOfUpperHalf = INT32_MIN + kJob;
    sql("UPDATE MMResourceToJob SET JobId_l = " + std::to_string(kJobOfUpperHalf));
    // The first word is 2147491649, or 0x80001F41 with zeros above it. The second is -2147475647
    // widened to 64 bits, with ones above the same low 32 bits. Both have to lead to the one
    // stored job number.
    for (const uint64_t word : {uint64_t{0x80000000} + uint64_t{kJob}, static_cast<uint64_t>(kJobOfUpperHalf)}) {
        SCOPED_TRACE(word);
        sql("UPDATE MMResourceToJob SET InUse = 0");
        const auto a = post<ZKA_GetCopyPipelineInfo70Resp_t>(kCopy70, request70(static_cast<long long>(word)));
        EXPECT_EQ(a.reply.status, 0);
        EXPECT_EQ(inUse(), 1);
        EXPECT_EQ(a.reply.head.destMediaGroupId, 81u);
    }
}

TEST_F(CopyPipelineTest, Version70RefusesAStreamThatIsNotFreeForTheJob) {
    struct Case {
        const char* what;
        long long job;
        uint64_t stream;
        const char* setup;
        int64_t status;
        const char* line;
        bool dumped;  // the job's reservations are written to the log (job 8002 holds none)
    };
    // Status 21 means that the job has no free stream of the copy at all. Status 2 covers a job
    // that has free streams but not the one asked for, and a failed read. In the first case stream
    // 1 is free and stream 2 is asked for, hence 2, whereas job 8002 has nothing free, hence 21.
    const Case cases[] = {
        {"a stream the job holds no reservation of", kJob, 2, "", 2,
         "copy [102] stream [2] is not reserved for job [8001]", false},
        {"the job's stream already in use", kJob, 1, "UPDATE MMResourceToJob SET InUse = 1", 21,
         "No allocated stream was found for copy [102]", true},
        {"another job's stream", 8002, 1, "", 21, "No allocated stream was found for copy [102]", false},
        // Last: the reservations stay unreadable for the rest of the test.
        {"the job's reservations unreadable", kJob, 1, "ALTER TABLE MMResource RENAME TO MMResourceAside", 2,
         "Failed to get allocated stream for copy [102]", false},
    };
    for (const Case& c : cases) {
        sql("UPDATE MMResourceToJob SET InUse = 0");
        if (*c.setup) sql(c.setup);
        // The mark is compared with its value before the request and not with 0, because one case
        // starts with the stream already in use. The renamed table in the last case does not
        // disturb this read, which needs only MMResourceToJob.
        const long long before = inUse();
        // Two cases expect the same log line, so without clearing, the line of the earlier one
        // would satisfy the later one.
        capture.clear();
        const auto a = post<ZKA_GetCopyPipelineInfo70Resp_t>(kCopy70, request70(c.job, c.stream));
        EXPECT_EQ(a.reply.status, c.status) << c.what;
        EXPECT_TRUE(capture.contains(c.line)) << c.what;
        EXPECT_EQ(reservationsDumped(), c.dumped) << c.what;
        EXPECT_EQ(inUse(), before) << c.what << ": the stream is not marked";
        EXPECT_EQ(a.reply.head.destMediaGroupId, 0u) << c.what;
    }
}

TEST_F(CopyPipelineTest, Version70FailsWhenTheCatalogueRefusesToMarkTheStream) {
    // The trigger aborts only an update that sets InUse to 1. The stream can therefore still be
    // found free, and the request fails at the marking step itself.
    sql("UPDATE MMResourceToJob SET InUse = 0;"
        "CREATE TRIGGER refused BEFORE UPDATE ON MMResourceToJob WHEN NEW.InUse = 1 BEGIN"
        " SELECT RAISE(ABORT, 'refused'); END");
    const auto a = post<ZKA_GetCopyPipelineInfo70Resp_t>(kCopy70, request70(kJob, 1));
    EXPECT_EQ(a.reply.status, 2);
    EXPECT_EQ(inUse(), 0);
    EXPECT_TRUE(capture.contains("Failed to set allocated stream in use for job [8001] copy [102] stream [1]"));
}

// Cases that differ only in the copy's flags, its drive pool's type, its
// source side and the source media agent's release. The policy, the source
// copy's extended flags and the host attribute hold bit 0x1 alone, which
// stands for none of their flags.
TEST_F(CopyPipelineTest, Version90DedupParametersFollowTheFlags) {
    struct Case {
        const char* what;
        int dedupeFlags;
        int copyFlags;
        int poolType;
        bool sourceStore;
        int release;
        // The expected values. In this table singleTag is 1 only where the copy is a dedup target
        // and its store has flag 0x1. The level follows the dedup flags alone: a pool that is not
        // disk takes the target to 0 but leaves the level at 1.
        uint64_t target, signatureWhere, singleTag, flags, level;
        int storeSignatureType = 2, storeFlags = 1;  // of the destination's store 7
    };
    // With dedup flag 0x40000 on a disk pool, signatureWhere is 1. Adding 0x100000 makes it 0, and
    // adding 0x80000 makes it 3 from release 14 but leaves it at 1 for release 13. Flag 0x800000
    // alone gives 3 only when the release is 14 and the source has no store. In the reply flags,
    // 0x10 is expected just where the copy flags hold neither 0x400000 nor 0x800000, so 0x300000
    // gives 0x10 while 0x600000 gives 0x60.
    const Case cases[] = {
        {"dedup on a disk pool", 0x40000, 0, 10001, false, 15, 1, 1, 1, 0x10, 1},
        {"dedup on a pool that is not disk", 0x40000, 0, 2, false, 15, 0, 0, 0, 0x10, 1},
        {"signatures not made at the source", 0x140000, 0, 10001, false, 15, 1, 0, 1, 0x10, 1},
        {"read-less, source without store, release 14", 0x800000, 0, 10001, false, 14, 0, 3, 0, 0x10, 0},
        {"read-less, source without store, release 13", 0x800000, 0, 10001, false, 13, 0, 0, 0, 0x10, 0},
        {"read-less from a deduplicated source", 0x800000, 0, 10001, true, 14, 0, 0, 0, 0x10, 0},
        {"client-side dedup, release 14", 0xC0000, 0, 10001, false, 14, 1, 3, 1, 0x10, 1},
        {"client-side dedup, release 13", 0xC0000, 0, 10001, false, 13, 1, 1, 1, 0x10, 1},
        {"dedup flag 0x4 passed on", 0x40004, 0, 10001, false, 15, 1, 1, 1, 0x18, 1},
        {"dedup flag 0x1 alone is none of the others", 0x40001, 0, 10001, false, 15, 1, 1, 1, 0x10, 1},
        {"copy flags 0x800000 and 0x100000", 0, 0x900000, 10001, false, 15, 0, 0, 0, 0x4, 0},
        {"copy flags 0x200000 and 0x400000", 0, 0x600000, 10001, false, 15, 0, 0, 0, 0x60, 0},
        {"copy flag 0x100000 over 0x200000", 0, 0x300000, 10001, false, 15, 0, 0, 0, 0x10, 0},
        {"a store without signatures is no target", 0x40000, 0, 10001, false, 15, 0, 0, 0, 0x10, 1, 0, 1},
        {"a store without single tag buffers", 0x40000, 0, 10001, false, 15, 1, 1, 0, 0x10, 1, 2, 0},
    };
    sql("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, SignatureType, flags) VALUES (7, 'ddb7', 2, 1),"
        " (5, 'ddb5', 1, 0);"
        "UPDATE archGroup SET flags = 1 WHERE id = 10; UPDATE archGroupCopy SET extendedFlags = 1 WHERE id = 101;"
        "UPDATE MMHost SET Attribute = 1 WHERE ClientId = 911");
    for (const Case& c : cases) {
        // Every column that a case can vary is written anew on each pass, so no row inherits a
        // value from the one before and the cases can be reordered. The source copy stays 101
        // throughout; only its store switches between 5 and 0, which stands for no store.
        sql("UPDATE MMResourceToJob SET InUse = 0;"
            "UPDATE archGroupCopy SET SIDBStoreId = 7, sourceCopyId = 101, dedupeFlags = " +
            std::to_string(c.dedupeFlags) + ", flags = " + std::to_string(c.copyFlags) +
            " WHERE id = 102; UPDATE archGroupCopy SET SIDBStoreId = " + (c.sourceStore ? "5" : "0") +
            " WHERE id = 101; UPDATE MMDrivePool SET DrivePoolType = " + std::to_string(c.poolType) +
            " WHERE DrivePoolId = 51; UPDATE APP_Client SET releaseId = " + std::to_string(c.release) +
            " WHERE id = 910; UPDATE IdxSIDBStore SET SignatureType = " + std::to_string(c.storeSignatureType) +
            ", flags = " + std::to_string(c.storeFlags) + " WHERE SIDBStoreId = 7");
        const auto a = post<ZKA_GetCopyPipelineInfo90Resp_t>(kCopy90, request90());
        ASSERT_EQ(a.reply.status, 0) << c.what;
        EXPECT_EQ(a.reply.head.isZKSingleInstanceSource, c.sourceStore ? 1u : 0u) << c.what;
        EXPECT_EQ(a.reply.head.isZKSingleInstanceTarget, c.target) << c.what;
        EXPECT_EQ(a.reply.head.signatureModuleWhere, c.signatureWhere) << c.what;
        EXPECT_EQ(a.reply.head.SIDBForceSingleTagBuffer, c.singleTag) << c.what;
        EXPECT_EQ(a.reply.flags, c.flags) << c.what;
        EXPECT_EQ(a.reply.singleInstanceLevel, c.level) << c.what;
        EXPECT_EQ(a.reply.head.useSimpleDataTransfer, 0u) << c.what;
    }
}

// A copy without dedup properties (here: a copy whose row is gone) is copied
// without dedup, and without a throttle when the copy cannot be read.
TEST_F(CopyPipelineTest, Version90WithoutTheCopysPropertiesGoesOnWithoutDedupOrThrottle) {
    // The pool type is set to 10001, the one the dedup target cases use, so the missing target
    // below comes from the missing copy row and not from the pool.
    sql("UPDATE MMDrivePool SET DrivePoolType = 10001; DELETE FROM archGroupCopy WHERE id = 102");
    const auto a = post<ZKA_GetCopyPipelineInfo90Resp_t>(kCopy90, request90());
    ASSERT_EQ(a.reply.status, 0);
    EXPECT_EQ(a.reply.head.isZKSingleInstanceTarget, 0u);
    EXPECT_EQ(a.reply.head.signatureScheme, 0u);
    EXPECT_EQ(a.reply.singleInstanceLevel, 0u);
    EXPECT_EQ(a.reply.encryptWhere, 0u);
    EXPECT_EQ(a.reply.flags, 0x10u);
    EXPECT_EQ(a.reply.NWWriteSpeed, 0u);
    EXPECT_EQ(a.texts.destName, "ma2");
}

TEST_F(CopyPipelineTest, Version90FailuresAreAnsweredWithTheirStatus) {
    struct Case {
        const char* what;
        const char* setup;
        const char* srcMediaAgent;
        uint64_t rcid;
        bool injectPropertiesFault;
        int64_t status;
        const char* line;
        bool marked;
        uint64_t destMediaGroupId;  // filled before the failure, or 0
    };
    // The marked and destMediaGroupId columns show how far a request got. A refused mark leaves
    // both at 0. Unreadable dedup properties or a missing media group come after the mark but
    // before the group is filled. Unknown clients and a missing interface pair come later still,
    // so the reply already carries group 81 although its status is 20. The resource id (1 << 32) +
    // 601 is 4294967897: cut to 32 bits it would be 601 and would mark the wrong request's stream.
    const Case cases[] = {
        {"no stream reserved under the resource id", "", "ma1", 999, false, 2,
         "Failed to set allocated stream in use for job [8001] copy [102] stream [1] destRCId [999]", false, 0},
        {"no resource id, though another job's reservation has none either",
         "INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID) VALUES (12, 8002, 0, 0)", "ma1", 0, false,
         2, "Failed to set allocated stream in use for job [8001] copy [102] stream [1] destRCId [0]", false, 0},
        {"a resource id too wide for its column", "", "ma1", (1ULL << 32) + kRCID, false, 2,
         "Failed to set allocated stream in use for job [8001] copy [102] stream [1] destRCId [4294967897]", false,
         0},
        {"dedup properties unreadable", "", "ma1", kRCID, true, 2, "Error retrieving SIBD information.", true, 0},
        {"no media group for the stream", "UPDATE archStream SET stream = 9 WHERE archGroupCopyId = 102", "ma1",
         kRCID, false, 2, "Error retrieving media group information", true, 0},
        {"unknown source media agent", "", "nobody", kRCID, false, 20,
         "getClientId returns error [100] for srcMediaAgent [nobody]", true, 81},
        {"no source media agent named", "", nullptr, kRCID, false, 20,
         "getClientId returns error [100] for srcMediaAgent []", true, 81},
        {"the source named by its host name, not its client name", "", "ma1.net", kRCID, false, 20,
         "getClientId returns error [100] for srcMediaAgent [ma1.net]", true, 81},
        {"destination media agent unknown", "DELETE FROM APP_Client WHERE id = 911", "ma1", kRCID, false, 20,
         "getClientId returns error [100] for destMediaAgent []", true, 81},
        {"no interface pair", "UPDATE APP_Client SET net_hostname = '' WHERE id = 910", "ma1", kRCID, false, 20,
         "Error retrieving DataPipe interface pairs", true, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("UPDATE MMResourceToJob SET InUse = 0");
        if (*c.setup) sql(c.setup);
        if (c.injectPropertiesFault)
            zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archCopySIDBProp");
        capture.clear();
        const auto a = post<ZKA_GetCopyPipelineInfo90Resp_t>(kCopy90, request90(c.srcMediaAgent, c.rcid));
        EXPECT_EQ(a.reply.status, c.status);
        EXPECT_TRUE(capture.contains(c.line));
        EXPECT_EQ(inUse(), c.marked ? 1 : 0) << "a failure after the mark leaves the stream marked";
        EXPECT_EQ(a.reply.head.destMediaGroupId, c.destMediaGroupId);
        EXPECT_EQ(a.extraTexts, (std::vector<std::string>{"", ""}));
        // Undoes what a case's setup may have changed, whichever case it was. The insert brings
        // client 911 back after the case that deletes it and is ignored while the row exists.
        // Without this, later cases would stop at an earlier failure than the one they expect.
        sql("UPDATE archStream SET stream = 1 WHERE archGroupCopyId = 102 AND stream = 9;"
            "INSERT OR IGNORE INTO APP_Client (id, name, net_hostname, releaseId, simOperatingSystemId, zkdPort,"
            " evmgrcPort) VALUES (911, 'ma2', 'ma2.net', 15, 31, 8400, 8401);"
            "UPDATE APP_Client SET net_hostname = 'ma1.net' WHERE id = 910");
    }
}

TEST_F(CopyPipelineTest, TheLowestResourceIdMarksItsStream) {
    // Resource id 1 is the neighbour of 0, which the failure cases expect to be refused, so this
    // pins the lower end of the accepted range.
    sql("UPDATE MMResourceToJob SET RCID = 1");
    const auto a = post<ZKA_GetCopyPipelineInfo90Resp_t>(kCopy90, request90("ma1", 1));
    EXPECT_EQ(a.reply.status, 0);
    EXPECT_EQ(inUse(1), 1);
}

// The mark (and version 70's check before it) waits for the allocations,
// resets and releases of streams in this process.
TEST_F(CopyPipelineTest, TheStreamIsMarkedOnlyUnderTheStreamAllocationLock) {
    for (const uint64_t code : {kCopy70, kCopy90}) {
        sql("UPDATE MMResourceToJob SET InUse = 0");
        int64_t status = -1;
        // Declared outside the locked block so that it can be joined after the lock is released.
        // Joining inside the block would deadlock, since the request waits for the lock that this
        // thread holds.
        std::thread request;
        {
            ZkCriticalSectionLock held(&amhx::datapath::streamAllocationLock());
            request = std::thread([&] {
                status = code == kCopy70 ? post<ZKA_GetCopyPipelineInfo70Resp_t>(code, request70()).reply.status
                                         : post<ZKA_GetCopyPipelineInfo90Resp_t>(code, request90()).reply.status;
            });
            // The pause gives the request time to reach the lock, so that a mark made without it
            // would show in the next check. Meanwhile this thread only reads the catalogue and
            // leaves the network's sink to the request.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(inUse(), 0) << std::hex << code;
        }
        // The join also makes the status written by the other thread visible here, so it must come
        // before the checks.
        request.join();
        EXPECT_EQ(status, 0) << std::hex << code;
        EXPECT_EQ(inUse(), 1) << std::hex << code;
    }
}

}  // namespace
