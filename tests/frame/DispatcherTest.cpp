/*
 * Drives requests through the dispatcher from buffer to reply, with small handlers bound to real
 * rows of the message table. A post looks up the code, checks the buffer against the bound size,
 * gives the handler a request log for the length of the call, and sends its reply under the row's
 * reply code. Handlers are plain functions, so they leave what they saw in a global that the
 * fixture resets before each test. Replies are read back from an in-process network, and time
 * moves only when a handler or test advances it, which makes the timing figures exact.
 */
#include <future>
#include <stdexcept>
#include <thread>

#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "frame/dispatch/MessageTable.h"
#include "platform/log/LogCapture.h"
#include "service/common/CommonMsgs.h"
#include "tests/frame/FrameTestKit.h"

namespace {

using frametest::SessionTest;

struct TestReq {
    uint64_t value = 0;
    uint64_t other = 0;
};
// Reply record with a status word, which the bad-request reply fills in; a good reply leaves it 0.
struct TestResp {
    uint64_t value = 0;
    int64_t status = 0;
};

// What the test handlers saw.
struct Seen {
    int calls = 0;
    void* request = nullptr;
    bool hadRequestLog = false;
    bool logIsRequestLog = false;
    int logVersions = 0;
};
// Function pointers cannot carry state, so the handlers report here. Reset in SetUp, or the call
// counts of one test would leak into the next.
Seen g_seen;

void record(ArchiveManagerHX& hx, void* request) {
    ++g_seen.calls;
    g_seen.request = request;
    // The request log exists only while the handler runs, so whatever the tests want to know about
    // it must be noted now.
    g_seen.hadRequestLog = hx.requestLog() != nullptr;
    g_seen.logIsRequestLog = &hx.log() == hx.requestLog();
    g_seen.logVersions = hx.requestLog() ? hx.requestLog()->maxVersions() : 0;
}

// Takes two seconds and answers with the request's value.
void answerAfterTwoSeconds(ArchiveManagerHX& hx, const MessageRow&, void* request) {
    record(hx, request);
    // Advances the test clock, so the table can be expected to hold 2.0 exactly.
    frametest::advanceSeconds(2.0);
    TestResp reply;
    reply.value = static_cast<TestReq*>(request)->value;
    hx.sendRequestReply(&reply, sizeof(reply));
}

// Sends no reply, so a test that sees one knows it came from the dispatcher.
void justRecord(ArchiveManagerHX& hx, const MessageRow&, void* request) { record(hx, request); }

void replyOnce(ArchiveManagerHX& hx, const MessageRow&, void*) {
    TestResp reply;
    hx.sendRequestReply(&reply, sizeof(reply));
}

void throwAway(ArchiveManagerHX& hx, const MessageRow&, void* request) {
    // Recorded before the throw, so a failed request still counts as a call.
    record(hx, request);
    throw std::runtime_error("handler failed");
}

// The member pointer tells the shared bad-request reply which field of the record takes the
// status.
constexpr auto kBad = &replyBadParameter<TestResp, &TestResp::status>;

// Two requests on two sessions at once: the slow one lets the quick one run
// from start to end in the middle of its own handler.
std::promise<void> g_slowStarted;
// A promise can be fulfilled only once, so the test that uses this pair assigns fresh ones before
// it starts.
std::promise<void> g_quickDone;

void slowHandler(ArchiveManagerHX&, const MessageRow&, void*) {
    g_slowStarted.set_value();
    // Holds this request open until the quick one has finished. The quick one's second falls
    // inside this handler, so its time comes to 1 + 5 = 6 seconds.
    g_quickDone.get_future().wait();
    frametest::advanceSeconds(5.0);
}

void quickHandler(ArchiveManagerHX&, const MessageRow&, void*) { frametest::advanceSeconds(1.0); }

// Test handlers bound to real rows of the table that no area binds yet.
constexpr uint64_t kTimed = 0x0D000001;     // ZKA_ALLOC_AFILEID_REQ, reply 0x0D000002
constexpr uint64_t kUntimed = 0x0D000122;   // no timing name
constexpr uint64_t kThrows = 0x0D000009;
constexpr uint64_t kNoStatus = 0x0D000031;  // bound without a bad-request reply
constexpr uint64_t kNothing = 0x0D00009B;   // reads no request
constexpr uint64_t kNotBound = 0x0D00004C;
constexpr uint64_t kSlow = 0x0D00002B;      // reads no request
// The same code as kNothing, bound to another handler; this is why the concurrent test has a set
// of bindings of its own.
constexpr uint64_t kQuick = 0x0D00009B;

MessageBindings bindingsOf(std::initializer_list<MessageBinding> list) {
    MessageBindings bindings;
    for (const MessageBinding& binding : list) bindings.bind(binding);
    // Compares the bindings with the real table. A mismatch marks the running test as failed but
    // does not stop it.
    EXPECT_TRUE(bindings.check(messageTable()).empty());
    return bindings;
}

const MessageBindings& testBindings() {
    // Built on first use and kept for later tests, so the check of the bindings runs within
    // whichever test comes first.
    static const MessageBindings bindings = bindingsOf({
        {kTimed, sizeof(TestReq), &answerAfterTwoSeconds, kBad},
        {kUntimed, sizeof(TestReq), &justRecord, kBad},
        {kThrows, sizeof(TestReq), &throwAway, kBad},
        {kNoStatus, sizeof(TestReq), &justRecord, nullptr},
        {kNothing, 0, &justRecord, nullptr},
    });
    return bindings;
}

const MessageBindings& concurrentBindings() {
    static const MessageBindings bindings = bindingsOf({
        {kSlow, 0, &slowHandler, nullptr},
        {kQuick, 0, &quickHandler, nullptr},
    });
    return bindings;
}

class Dispatcher : public SessionTest {
protected:
    void SetUp() override {
        // The base sets up the session first; a test that overrides this again must keep calling
        // it.
        SessionTest::SetUp();
        g_seen = Seen{};
    }
    int post(uint64_t code, zksDatabuf* buffer) { return hx.postFrom(testBindings(), code, buffer); }
};

TEST_F(Dispatcher, ServedCodeGetsItsRecordAndRepliesWithTheGroupCode) {
    TestReq request{42, 0};
    zksDatabuf buffer = bufferOf(request);
    EXPECT_EQ(post(kTimed, &buffer), 1);

    EXPECT_EQ(g_seen.calls, 1);
    // The handler gets the caller's own record, not a copy, so the record has to outlive the post.
    EXPECT_EQ(g_seen.request, &request);
    EXPECT_TRUE(g_seen.hadRequestLog);
    EXPECT_TRUE(g_seen.logIsRequestLog);
    EXPECT_EQ(g_seen.logVersions, 10);
    // Gone again once the post returns: nothing may keep a pointer to the request log after its
    // request.
    EXPECT_EQ(hx.requestLog(), nullptr);
    ASSERT_EQ(net.replies().size(), 1u);
    EXPECT_EQ(net.replies()[0].code, 0x0D000002u);
    EXPECT_EQ(net.replies()[0].group, 0x0D000000u);
    EXPECT_EQ(net.replies()[0].as<TestResp>().value, 42u);
}

// A handler's reply goes out under its request's reply code, some of them
// shared by several requests.
TEST_F(Dispatcher, RepliesGoOutUnderTheReplyCodeOfTheirRequest) {
    // Pairs of request and reply code. 0x0D0000D0 and 0x0D0000D3 share the reply 0x0D00006C, so a
    // reply code cannot be had by adding one to the request. The row with size 12 is posted with
    // the 16-byte TestReq: a buffer longer than the bound size is accepted.
    const struct Case {
        uint64_t request, reply;
        size_t requestSize;
    } cases[] = {
        {0x0D0000A7, 0x0D0000A8, sizeof(TestReq)}, {0x0D0000C1, 0x0D00007D, 12},
        {0x0D0000D0, 0x0D00006C, sizeof(TestReq)}, {0x0D0000D2, 0x0D00008C, sizeof(TestReq)},
        {0x0D0000D3, 0x0D00006C, sizeof(TestReq)}, {0x0D0000D8, 0x0D0000D9, sizeof(TestReq)},
        {0x0D000101, 0x0D000102, sizeof(TestReq)}, {0x0D00012D, 0x0D00012E, sizeof(TestReq)},
        {0x0D00014A, 0x0D00014B, sizeof(TestReq)}, {0x0D0001A6, 0x0D000102, sizeof(TestReq)},
        {0x0D0001FD, 0x0D0001FE, sizeof(TestReq)},
    };
    for (const Case& c : cases) {
        MessageBindings bindings;
        bindings.bind({c.request, c.requestSize, &replyOnce});
        ASSERT_TRUE(bindings.check(messageTable()).empty()) << std::hex << c.request;
        TestReq request;
        zksDatabuf buffer = bufferOf(request);
        // Replies pile up over the loop, so each round compares with the count before it.
        const size_t before = net.replies().size();
        hx.postFrom(bindings, c.request, &buffer);
        ASSERT_EQ(net.replies().size(), before + 1) << std::hex << c.request;
        EXPECT_EQ(net.replies().back().code, c.reply) << std::hex << c.request;
    }
}

TEST_F(Dispatcher, UnknownAndNotYetBuiltCodesRunNothingAndAnswerNothing) {
    zk::log::Capture capture;
    TestReq request;
    zksDatabuf buffer = bufferOf(request);
    // In turn a reply code sent as a request, a row of the table with no binding here, and a code
    // from another group. The post returns 1 for each, so that result does not tell whether a
    // handler ran.
    for (uint64_t code : {uint64_t{0x0D000002}, kNotBound, uint64_t{0x20000453}}) {
        EXPECT_EQ(post(code, &buffer), 1);
        EXPECT_EQ(hx.requestLog(), nullptr);
    }
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_TRUE(net.replies().empty());
    // The per-request log was made: the unknown code is written to it.
    auto lines = capture.lines();
    // One line for each of the three codes, in the order they were posted.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].log, "archmgr_3DBAAD8D");
    EXPECT_NE(lines[0].text.find("Unknown message code [0x0d000002]"), std::string::npos);
}

TEST_F(Dispatcher, MissingOrShortRequestReachesNoHandler) {
    TestReq request{7, 0};
    zksDatabuf shortBuffer = bufferOf(request, sizeof(TestReq) - 1);
    // The sizes are right and only the data pointer is null, so a check of the length alone would
    // let this one through.
    zksDatabuf nullData{sizeof(TestReq), sizeof(TestReq), 0, nullptr};
    for (zksDatabuf* buffer : {static_cast<zksDatabuf*>(nullptr), &nullData, &shortBuffer}) {
        // Leaves index 0 for the reply of this round.
        net.clearReplies();
        post(kTimed, buffer);
        ASSERT_EQ(net.replies().size(), 1u);
        EXPECT_EQ(net.replies()[0].code, 0x0D000002u);
        // Status 34 marks the unreadable request, and the rest of the reply record stays zero.
        EXPECT_EQ(net.replies()[0].as<TestResp>().status, 34);
        EXPECT_EQ(net.replies()[0].as<TestResp>().value, 0u);
    }
    EXPECT_EQ(g_seen.calls, 0);
}

// The archive manager's own rows: no handler runs, so no catalogue is needed.
TEST_F(Dispatcher, UnreadableRequestsOfBuiltRowsAnswerStatus34) {
    uint64_t oneWord = 70;
    zksDatabuf shortBuffer = bufferOf(oneWord);
    for (zksDatabuf* buffer : {static_cast<zksDatabuf*>(nullptr), &shortBuffer}) {
        net.clearReplies();
        // Goes through post, not postFrom, and so uses the archive manager's real bindings. One
        // 8-byte word is too short for this request.
        hx.post(0x0D000027, 0, buffer);
        ASSERT_EQ(net.replies().size(), 1u);
        EXPECT_EQ(net.replies()[0].code, 0x0D000028u);
        auto copy = net.replies()[0].as<ZKA_CheckAfileCopyExistsResp_t>();
        EXPECT_EQ(copy.exists, 0u);
        EXPECT_EQ(copy.dbResult, 34);
    }
    // A volume that cannot be named is never reported free.
    net.clearReplies();
    hx.post(0x0D00005F, 0, nullptr);
    ASSERT_EQ(net.replies().size(), 1u);
    EXPECT_EQ(net.replies()[0].code, 0x0D000060u);
    auto volume = net.replies()[0].as<ZKA_CheckVolumeForAfilesResp_t>();
    EXPECT_EQ(volume.status, 34u);
    EXPECT_EQ(volume.inUse, 1u);
}

TEST_F(Dispatcher, ShortRequestWithoutStatusWordIsLoggedAndNotAnswered) {
    zk::log::Capture capture;
    // This row has no bad-request reply, so there is a null function pointer that must not be
    // called; the log line is the only trace.
    post(kNoStatus, nullptr);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_TRUE(net.replies().empty());
    EXPECT_TRUE(capture.contains("Bad request for message code [0x0d000031]"));
}

TEST_F(Dispatcher, CodeThatTakesNothingIsServedWithoutABuffer) {
    // A bound size of 0 switches the buffer check off, so the handler does run and must expect a
    // null request.
    post(kNothing, nullptr);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.request, nullptr);
}

TEST_F(Dispatcher, ThrowingHandlerPassesTheExceptionAndReleasesTheRequestLog) {
    TestReq request;
    zksDatabuf buffer = bufferOf(request);
    // The exception reaches the caller unchanged, and the request log has to be released while it
    // passes through.
    EXPECT_THROW(post(kThrows, &buffer), std::runtime_error);
    EXPECT_EQ(hx.requestLog(), nullptr);
    // The object serves the next request as usual.
    post(kTimed, &buffer);
    // Two calls but one reply: the throwing handler was counted before it failed and had sent
    // nothing.
    EXPECT_EQ(g_seen.calls, 2);
    EXPECT_EQ(net.replies().size(), 1u);
}

TEST_F(Dispatcher, TimesServedCodesUnderTheirNameAndLeavesUntimedOnesOut) {
    diagnostics("1");
    TestReq request;
    zksDatabuf buffer = bufferOf(request);
    post(kTimed, &buffer);
    post(kUntimed, &buffer);
    post(kTimed, &buffer);

    auto table = ArchiveManagerHX::perfTable();
    // Checked first because the [] below would add an empty row for a missing name instead of
    // failing.
    ASSERT_TRUE(table.count("ZKA_ALLOC_AFILEID_REQ"));
    EXPECT_EQ(table["ZKA_ALLOC_AFILEID_REQ"].count, 2);
    EXPECT_DOUBLE_EQ(table["ZKA_ALLOC_AFILEID_REQ"].min, 2.0);
    EXPECT_DOUBLE_EQ(table["ZKA_ALLOC_AFILEID_REQ"].max, 2.0);
    EXPECT_EQ(g_seen.calls, 3);
    int counted = 0;
    // Summed over every row, so an untimed request filed under some other name, even an empty one,
    // would be noticed.
    for (const auto& [name, row] : table) counted += row.count;
    EXPECT_EQ(counted, 2);
}

// The timing table reaches its log through the requests themselves: the first
// request served more than 150 seconds after the switch was read writes it.
TEST_F(Dispatcher, RequestServedAfter150SecondsWritesTheTimingTable) {
    diagnostics("1");
    zk::log::Capture capture;
    // Keeps only the dump's own lines, picked by log and tag, so other logging does not disturb
    // the comparison.
    auto dumped = [&] {
        std::vector<std::string> texts;
        for (const auto& line : capture.lines())
            if (line.log == "archmgr_10D0CF6A" && line.tag == "dumpPerfResultToLog") texts.push_back(line.text);
        return texts;
    };
    TestReq request;
    zksDatabuf buffer = bufferOf(request);
    post(kTimed, &buffer);
    EXPECT_TRUE(dumped().empty());

    // With the 2 seconds of the first request this makes 152, past the limit of 150. The untimed
    // request that follows sets off the dump but adds no row, so the count stays 1.
    frametest::advanceSeconds(150.0);
    post(kUntimed, &buffer);
    const std::vector<std::string> expected = {
        "ZKA_ALLOC_AFILEID_REQ\t\t\t\t\t\t\t2.000000\t\t2.000000\t\t1",
        "\n\n\n\n\n",
    };
    EXPECT_EQ(dumped(), expected);
}

TEST_F(Dispatcher, RequestsServedAtTheSameTimeKeepTheirOwnTimes) {
    diagnostics("1");
    g_slowStarted = {};
    g_quickDone = {};
    // The second request needs its own network, session and service object, because a service
    // object holds the request log of the one request it is serving.
    InProcessNetwork otherNet;
    ZkSessionSend otherSession(&otherNet);
    ArchiveManagerHX other(&otherSession);

    std::thread slow([&] { hx.postFrom(concurrentBindings(), kSlow, nullptr); });
    // Waits until the slow handler is really running, so the quick request is sure to fall inside
    // it. The quick one then runs on this thread, and only afterwards is the slow one let go.
    g_slowStarted.get_future().wait();
    other.postFrom(concurrentBindings(), kQuick, nullptr);
    g_quickDone.set_value();
    // Join before reading the table: the slow request's time is entered only as it ends, and its
    // thread uses objects local to this test.
    slow.join();

    auto table = ArchiveManagerHX::perfTable();
    EXPECT_DOUBLE_EQ(table["ZKA_GET_NEWCHUNKID_REQ"].max, 1.0);
    EXPECT_DOUBLE_EQ(table["ZKA_GET_HUBRIXTIME_REQ"].max, 6.0);
}

TEST(ServiceObject, ModesFollowTheSession) {
    InProcessNetwork net;
    ZkSessionSend session(&net);
    ArchiveManagerHX withSession(&session);
    ArchiveManagerHX inProcess(nullptr);

    EXPECT_FALSE(withSession.inProcess());
    EXPECT_TRUE(inProcess.inProcess());
    EXPECT_EQ(inProcess.requestLog(), nullptr);
    EXPECT_STREQ(inProcess.getClassName(), "ArchiveManagerHX");
    // Without a session a method logs to the object's own log and sends nothing.
    EXPECT_NE(&inProcess.log(), nullptr);
    uint64_t record = 1;
    // Returns 0 because there is no session to send on; the same call with a session returns 1,
    // and that one reply is all the network sees.
    EXPECT_EQ(inProcess.sendReply(0x0D000002, &record, sizeof(record)), 0);
    EXPECT_EQ(withSession.sendReply(0x0D000002, &record, sizeof(record)), 1);
    EXPECT_EQ(net.replies().size(), 1u);
}

}  // namespace
