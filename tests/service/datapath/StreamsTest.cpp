#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBFaults.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/datapath/StreamAllocation.h"
#include "service/datapath/StreamMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using amhx::datapath::allocateStream;
using amhx::datapath::StreamRequest;

constexpr long long kJob = 7001;
constexpr int kToken = 33;

// Job 7001 holds, for client token 33, stream 1 of copy 101 on media group 80
// (media agent 910, resource 501) and stream 2 on media group 81 (911, 502);
// another client's token 44 holds resource 503. Interface pair 1 has served
// two jobs.
class StreamsTest : public matest::MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES"
            " (1, 7001, 0, 501, 33), (2, 7001, 0, 502, 33), (3, 7001, 0, 503, 44);"
            "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, DriveId, ClientId, DrivePoolId,"
            " MasterPoolId, MediaGroupId) VALUES (1, 101, 1, 300, 1, 0, 910, 50, 60, 80),"
            " (2, 101, 2, 301, 1, 0, 911, 51, 61, 81), (3, 101, 3, 301, 1, 0, 911, 51, 61, 81);"
            "INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive, useCount_h)"
            " VALUES (1, 900, 'c-eth0', 910, 'm-eth0', 1, 2)");
    }

    static StreamRequest request(long long job = kJob, int token = kToken) {
        StreamRequest r;
        r.jobId = job;
        r.copyId = 101;
        r.clientToken = token;
        r.forBackup = 1;
        return r;
    }

    long long inUse(int rcid) { return catalog.scalar("SELECT InUse FROM MMResourceToJob WHERE RCID = " + std::to_string(rcid)); }

    template <class Reply, class Request>
    Reply post(uint64_t code, Request& req) {
        net.clearReplies();
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        served.post(code, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u);
        return net.replies().empty() ? Reply{} : net.replies()[0].as<Reply>();
    }

    bool logged(const std::string& text) {
        for (const auto& line : capture.lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }

    InProcessNetwork net{"ma1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX served{&session};
};

TEST_F(StreamsTest, TheJobsFreeStreamsAreTakenInTurnThenTheReservationIsExhausted) {
    // The job's free reservations for token 33 that hold no stream to take:
    // one without a resource id, one on another copy.
    sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES"
        " (4, 7001, 0, 0, 33), (5, 7001, 0, 505, 33);"
        "INSERT INTO MMResource (ReservationId, CopyId, StreamId, MasterPoolId, MediaGroupId) VALUES"
        " (4, 101, 4, 60, 80), (5, 102, 5, 60, 80)");
    ArchGetAllocatedStream_t first, second, none;
    // A job, copy, client token or client too wide for its column holds no
    // stream: none is taken, never one of job 7001, copy 101, token 33 or the
    // laptop client 900.
    StreamRequest wideJob = request(), wideCopy = request(), wideToken = request(), wideClient = request();
    wideJob.jobId += 1LL << 32;
    wideCopy.copyId += 1ULL << 32;
    wideToken.clientToken += 1LL << 32;
    wideClient.clientId = (1ULL << 32) + 900;
    wideClient.cloudLaptop = true;
    for (const StreamRequest& wide : {wideJob, wideCopy, wideToken, wideClient})
        EXPECT_EQ(allocateStream(hx, wide, none), 2);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM MMResourceToJob WHERE InUse = 1"), 0);

    ASSERT_EQ(allocateStream(hx, request(), first), 0);
    EXPECT_EQ(first.o_RCID, 501);
    EXPECT_EQ(first.o_StreamId, 1);
    EXPECT_EQ(first.o_ArchGroupId, 10);
    EXPECT_EQ(first.o_MediaAgentId, 910);
    EXPECT_STREQ(first.o_MediaAgentName, "ma1");
    EXPECT_EQ(first.o_MediaGroupId, 80);
    EXPECT_EQ(first.o_LibraryId, 70);
    EXPECT_STREQ(first.o_LibraryName, "lib70");
    EXPECT_EQ(first.o_DrivePoolType, 10001);
    EXPECT_EQ(first.o_HostAttribute, 5);
    ASSERT_EQ(allocateStream(hx, request(), second), 0);
    EXPECT_EQ(second.o_RCID, 502);
    EXPECT_EQ(inUse(503), 0) << "another client's reservation is not taken";

    EXPECT_EQ(allocateStream(hx, request(), none), 21);
    EXPECT_EQ(inUse(0), 0) << "a reservation without a resource id is never taken";
    EXPECT_TRUE(matest::hasEvent(capture, 0x50000024, kJob));
    EXPECT_TRUE(logged("No more allocated streams were found for copy [101] clientToken[33]"));
    bool dumped = false;
    for (const auto& line : capture.lines()) dumped |= line.tag == "ArMgrHX::logResourceReservation";
    EXPECT_TRUE(dumped) << "the job's reservations are written to the log";

    // A client that is its own media agent goes on with the row.
    StreamRequest laptop = request();
    laptop.cloudLaptop = true;
    EXPECT_EQ(allocateStream(hx, laptop, none), 0);
    EXPECT_EQ(none.o_RCID, 0);
}

// A stream takes the lowest store of its own copy. One on copy 999, drive pool
// 98, master pool 97 and media agent 990, which the catalogue does not
// describe, takes zeros and empty names for them and no store.
TEST_F(StreamsTest, AStreamTakesItsCopysLowestStoreAndZerosForWhatIsUnknown) {
    sql("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (101, 9), (101, 4), (102, 3);"
        "INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES (6, 7001, 0, 506, 33);"
        "INSERT INTO MMResource (ReservationId, CopyId, StreamId, ClientId, DrivePoolId, MasterPoolId, MediaGroupId)"
        " VALUES (6, 999, 1, 990, 98, 97, 96)");
    ArchGetAllocatedStream_t stream;
    ASSERT_EQ(allocateStream(hx, request(), stream), 0);
    EXPECT_EQ(stream.o_SIDBStoreId, 4);

    StreamRequest unknown = request();
    unknown.copyId = 999;
    ASSERT_EQ(allocateStream(hx, unknown, stream), 0);
    EXPECT_EQ(stream.o_RCID, 506);
    EXPECT_EQ(std::vector<int>({stream.o_ArchGroupId, stream.o_DrivePoolType, stream.o_LibraryId,
                                stream.o_HWCompressed, stream.o_HostAttribute, stream.o_SIDBStoreId}),
              std::vector<int>({0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(stream.o_MediaAgentName, "");
    EXPECT_STREQ(stream.o_LibraryName, "");
}

TEST_F(StreamsTest, AFailedAllocationIsStatusTwoWithoutTheReservationDump) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archGetAllocatedStream");
    ArchGetAllocatedStream_t stream;
    EXPECT_EQ(allocateStream(hx, request(), stream), 2);
    EXPECT_TRUE(matest::hasEvent(capture, 0x50000012, kJob));
    EXPECT_FALSE(matest::hasEvent(capture, 0x50000024));
    for (const auto& line : capture.lines()) EXPECT_NE(line.tag, "ArMgrHX::logResourceReservation");
    EXPECT_EQ(inUse(501), 0);
}

// Two processes allocating on one catalogue at once never take one stream twice.
TEST_F(StreamsTest, TwoProcessesNeverTakeTheSameStream) {
    sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES"
        " (4, 7001, 0, 504, 33), (5, 7001, 0, 505, 33);"
        "INSERT INTO MMResource (ReservationId, CopyId, StreamId, MasterPoolId, MediaGroupId) VALUES"
        " (4, 101, 4, 60, 80), (5, 101, 5, 60, 80)");
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            ArchiveManagerHX own(nullptr);
            int taken = 0;
            for (int i = 0; i < 4; ++i) {
                ArchGetAllocatedStream_t stream;
                const int rc = allocateStream(own, request(), stream);
                if (rc == 0) ++taken;
                else if (rc != 21) _exit(100);
            }
            _exit(taken);
        }
        children.push_back(pid);
    }
    int taken = 0;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "an allocation failed";
        taken += WEXITSTATUS(status);
    }
    EXPECT_EQ(taken, 4) << "each of the four free streams went to exactly one allocation";
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM MMResourceToJob WHERE ClientTokenId = 33 AND InUse = 1"), 4);
}

TEST_F(StreamsTest, AReleaseGivesBackTheMediaGroupsFirstStream) {
    ArchGetAllocatedStream_t stream;
    ASSERT_EQ(allocateStream(hx, request(), stream), 0);
    ASSERT_EQ(allocateStream(hx, request(), stream), 0);

    // Media group 81 holds streams 2 and 3 of copy 101 and stream 1 of copy 102: the lower copy goes
    // first, then the lower stream.
    sql("INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (10, 101, 3, 81)");
    uint64_t release[2] = {kJob, 81};
    EXPECT_EQ((post<ZKA_ReleaseStreamResp_t>(0x0D00002F, release).status), 0);
    EXPECT_EQ(inUse(502), 0);
    EXPECT_EQ(inUse(501), 1);
    EXPECT_TRUE(logged("Set stream not in use for mediaGroupId [81] stream [2] of archGroup [10] copy [101]"));

    uint64_t unknown[2] = {kJob, 99};
    EXPECT_EQ((post<ZKA_ReleaseStreamResp_t>(0x0D00002F, unknown).status), 100);
    EXPECT_EQ(inUse(501), 1);

    // A job word too wide for a 32-bit job names no reservation: job 2^32 +
    // 7001 holds no stream, and job 7001's stays taken. So does media group
    // 80's for a media group id too wide for its column.
    constexpr uint64_t kHigh = 1ULL << 32;
    uint64_t wide[][2] = {{kHigh + kJob, 80}, {kJob, kHigh + 80}};
    for (uint64_t(&w)[2] : wide) {
        post<ZKA_ReleaseStreamResp_t>(0x0D00002F, w);
        EXPECT_EQ(inUse(501), 1) << w[0] << " " << w[1];
    }
    EXPECT_EQ((post<ZKA_ReleaseStreamResp_t>(0x0D00002F, unknown).status), 100);
}

// The catalogue refuses to give the stream back: the reply says so, and the
// stream stays taken.
TEST_F(StreamsTest, AReleaseTheCatalogueRefusesIsAnsweredWithItsErrorAndUnsentRepliesAreLogged) {
    ArchGetAllocatedStream_t stream;
    ASSERT_EQ(allocateStream(hx, request(), stream), 0);
    sql("CREATE TRIGGER refused BEFORE UPDATE ON MMResourceToJob BEGIN SELECT RAISE(ABORT, 'refused'); END");
    uint64_t release[2] = {kJob, 80};
    EXPECT_EQ((post<ZKA_ReleaseStreamResp_t>(0x0D00002F, release).status), 2019);
    EXPECT_EQ(inUse(501), 1);
    EXPECT_TRUE(logged("Failed to set stream not in use for mediaGroupId [80] stream [1] of archGroup [10] copy [101]"));
    EXPECT_TRUE(logged("ReservationId[1] InUse[1] RCID[501]")) << "the job's reservations are logged";

    // A release whose reply cannot be sent is logged.
    sql("DROP TRIGGER refused");
    net.setFailSends(true);
    zksDatabuf buffer{sizeof release, sizeof release, 0, release};
    served.post(0x0D00002F, 0, &buffer);
    net.setFailSends(false);
    EXPECT_EQ(inUse(501), 0);
    EXPECT_TRUE(logged("Error sending response: ["));

    // So is a reset whose reply cannot be sent.
    ASSERT_EQ(allocateStream(hx, request(), stream), 0);
    capture.clear();
    ZKA_ResetAllocatedStreamReq_t reset{.jobId = kJob, .mediaGroupId = 80, .RCID = 501};
    net.setFailSends(true);
    zksDatabuf resetBuffer{sizeof reset, sizeof reset, 0, &reset};
    served.post(0x0D000116, 0, &resetBuffer);
    net.setFailSends(false);
    EXPECT_EQ(inUse(501), 0);
    EXPECT_TRUE(logged("Error sending response: ["));
}

// A job id from 2^31 to 2^32 - 1 is the negative number that its 32-bit
// column holds, as the reservations keep it too: the job's streams are taken,
// released and reset whether the peer sends the word widened with its sign or
// not.
TEST_F(StreamsTest, AJobIdFrom2To31IsTheNegativeJobItsColumnHolds) {
    constexpr long long kJobOfUpperHalf = INT32_MIN + 5;  // 2^31 + 5 read as signed
    sql("UPDATE MMResourceToJob SET JobId_l = " + std::to_string(kJobOfUpperHalf) + " WHERE JobId_l = 7001");
    for (const uint64_t word : {uint64_t{0x80000005}, static_cast<uint64_t>(kJobOfUpperHalf)}) {
        SCOPED_TRACE(word);
        ArchGetAllocatedStream_t stream;
        ASSERT_EQ(allocateStream(hx, request(static_cast<long long>(word)), stream), 0);
        ASSERT_EQ(inUse(stream.o_RCID), 1);
        uint64_t release[2] = {word, static_cast<uint64_t>(stream.o_MediaGroupId)};
        EXPECT_EQ((post<ZKA_ReleaseStreamResp_t>(0x0D00002F, release).status), 0);
        EXPECT_EQ(inUse(stream.o_RCID), 0);

        ASSERT_EQ(allocateStream(hx, request(static_cast<long long>(word)), stream), 0);
        ZKA_ResetAllocatedStreamReq_t reset{.jobId = word,
                                            .mediaGroupId = static_cast<uint64_t>(stream.o_MediaGroupId),
                                            .RCID = static_cast<uint64_t>(stream.o_RCID)};
        EXPECT_EQ((post<ZKA_ResetAllocatedStreamResp_t>(0x0D000116, reset).status), 0);
        EXPECT_EQ(inUse(stream.o_RCID), 0);
    }
}

TEST_F(StreamsTest, AResetAnswersZeroToTheMediaAgentAndTellsInProcessCallersWhy) {
    ArchGetAllocatedStream_t stream;
    ASSERT_EQ(allocateStream(hx, request(), stream), 0);
    // Ids too wide for their columns name no stream: nothing is reset, never
    // stream 501 of job 7001 in media group 80.
    constexpr uint64_t kHigh = 1ULL << 32;
    const ZKA_ResetAllocatedStreamReq_t wide[] = {{.jobId = kHigh + kJob, .mediaGroupId = 80, .RCID = 501},
                                                  {.jobId = kJob, .mediaGroupId = kHigh + 80, .RCID = 501},
                                                  {.jobId = kJob, .mediaGroupId = 80, .RCID = kHigh + 501}};
    for (ZKA_ResetAllocatedStreamReq_t w : wide) {
        EXPECT_EQ((post<ZKA_ResetAllocatedStreamResp_t>(0x0D000116, w).status), 0);
        EXPECT_EQ(inUse(501), 1);
    }
    // Job 7002 holds a stream of the same resource id in the same media group: it stays in use.
    sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES (6, 7002, 1, 501, 33);"
        "INSERT INTO MMResource (ReservationId, CopyId, StreamId, MasterPoolId, MediaGroupId) VALUES (6, 101, 1, 60, 80)");
    ZKA_ResetAllocatedStreamReq_t reset{.jobId = kJob, .mediaGroupId = 80, .RCID = 501};
    EXPECT_EQ((post<ZKA_ResetAllocatedStreamResp_t>(0x0D000116, reset).status), 0);
    EXPECT_EQ(inUse(501), 0);
    EXPECT_EQ(catalog.scalar("SELECT InUse FROM MMResourceToJob WHERE ReservationId = 6"), 1);
    EXPECT_TRUE(logged("Set stream with RCID [501] not in use for input MediaGroupId [80] RCID [501]. Rows affected [1]"));

    ZKA_ResetAllocatedStreamReq_t wrongGroup{.jobId = kJob, .mediaGroupId = 81, .RCID = 501};
    EXPECT_EQ((post<ZKA_ResetAllocatedStreamResp_t>(0x0D000116, wrongGroup).status), 0);
    EXPECT_TRUE(logged("Failed to set stream not in use for MediaGroupId [81] RCID [501]"));
    EXPECT_TRUE(logged("ReservationId[1] InUse[0] RCID[501]")) << "the job's reservations are logged";

    EXPECT_EQ(hx.resetAllocatedStream(kJob, 81, 501), 1) << "no stream of the job has that RCID in the group";
    EXPECT_EQ(hx.resetAllocatedStream(kJob, 80, 501), 0);
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archResetAllocatedStream");
    EXPECT_EQ(hx.resetAllocatedStream(kJob, 80, 501), 2005);
}

// Taking, giving back and resetting a stream each wait for the others in this
// process: while the stream allocation lock is held, the stream's mark stays
// as it was.
TEST_F(StreamsTest, StreamsAreTakenReleasedAndResetOnlyUnderTheStreamAllocationLock) {
    uint64_t release[2] = {kJob, 80};
    ZKA_ResetAllocatedStreamReq_t reset{.jobId = kJob, .mediaGroupId = 80, .RCID = 501};
    const struct {
        const char* step;
        long long before;
        std::function<void()> run;
    } steps[] = {
        {"allocation", 0, [&] { ArchGetAllocatedStream_t s; EXPECT_EQ(allocateStream(hx, request(), s), 0); }},
        {"release", 1, [&] { EXPECT_EQ((post<ZKA_ReleaseStreamResp_t>(0x0D00002F, release).status), 0); }},
        {"allocation again", 0, [&] { ArchGetAllocatedStream_t s; EXPECT_EQ(allocateStream(hx, request(), s), 0); }},
        {"reset", 1, [&] { EXPECT_EQ((post<ZKA_ResetAllocatedStreamResp_t>(0x0D000116, reset).status), 0); }},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(inUse(501), step.before) << step.step;
        std::thread request;
        {
            ZkCriticalSectionLock held(&amhx::datapath::streamAllocationLock());
            request = std::thread(step.run);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(inUse(501), step.before) << step.step;
        }
        request.join();
        EXPECT_EQ(inUse(501), 1 - step.before) << step.step;
    }
}

TEST_F(StreamsTest, FreeingAPipeUseCountsOneUseDownWhateverTheDirection) {
    ZKA_FreePipelineCountReq_t req{.srcInterface = "m-eth0", .destInterface = "c-eth0", .jobId = 5};
    EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, req).status), 0);
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 1"), 1);

    // A pipe joins both interfaces named, one alone frees nothing.
    for (const auto& [src, dest] : {std::pair{"x-eth0", "c-eth0"}, std::pair{"m-eth0", "y-eth0"},
                                    std::pair{"c-eth0", "z-eth0"}, std::pair{"w-eth0", "m-eth0"}}) {
        ZKA_FreePipelineCountReq_t half{.srcInterface = src, .destInterface = dest, .jobId = 5};
        EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, half).status), 0);
        EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 1"), 1) << src << " " << dest;
    }

    ZKA_FreePipelineCountReq_t unnamed{.srcInterface = nullptr, .destInterface = nullptr, .jobId = 5};
    EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, unnamed).status), 0);
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 1"), 1);

    // The job does not change what is freed: job 5 is passed as it is, one
    // too wide for its column as no job, never job 5.
    {
        zk::test::g_recordedInputs.clear();
        zk::test::g_recordedAnswer = {0LL};
        zk::test::ProcedureStandIn recording("archFreePipeUseCount", &zk::test::recordingBody);
        ZKA_FreePipelineCountReq_t wide{.srcInterface = "m-eth0", .destInterface = "c-eth0", .jobId = (1ULL << 32) + 5};
        EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, req).status), 0);
        EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, wide).status), 0);
        EXPECT_EQ(zk::test::g_recordedInputs,
                  (std::vector<zk::db::DBRowValues>{{std::string("m-eth0"), std::string("c-eth0"), 5LL, 2LL},
                                                    {std::string("m-eth0"), std::string("c-eth0"), 0LL, 2LL}}));
        zk::test::g_recordedInputs.clear();
        zk::test::g_recordedAnswer.clear();
    }

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFreePipeUseCount");
    EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, req).status), 2);
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 1"), 1);
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 5);
    EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, req).status), 2);
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 5);
    EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, req).status), 2);
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 1"), 1) << "a failed commit frees none";

    // Named in the stored direction too; of two pipes joining the interfaces the lowest id goes first.
    sql("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive, useCount_h)"
        " VALUES (2, 900, 'c-eth0', 910, 'm-eth0', 1, 3)");
    ZKA_FreePipelineCountReq_t stored{.srcInterface = "c-eth0", .destInterface = "m-eth0", .jobId = 5};
    EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, stored).status), 0);
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 1"), 0);
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 2"), 3);
    // A pipe with no use left is passed over.
    EXPECT_EQ((post<ZKA_FreePipelineCountResp_t>(0x0D0000C4, stored).status), 0);
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 1"), 0);
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 2"), 2);
}

}  // namespace
