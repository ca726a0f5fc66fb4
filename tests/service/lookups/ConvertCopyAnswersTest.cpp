/*
 * Posts the two requests that convert between a copy's precedence and its id, and checks each
 * reply against a small catalogue. The fixture seeds the catalogue once the base session is up;
 * ask() then sends a pair of 64-bit numbers and returns the typed reply. Tests that need a short
 * buffer, several posts in a row or a direct call use the manager themselves. Status 0 is a hit, 9
 * or 3 a row that was not found, 2 a database error and 34 a bad request.
 */
#include <optional>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "service/lookups/ConvertCopyMsgs.h"
#include "tests/frame/FrameTestKit.h"
#include "tests/support/TestCatalog.h"

namespace {

using frametest::SessionTest;

// Policy 5 has the primary copy 17 (precedence 1) and copy 18 (precedence 2);
// policy 7 has no copies; copy 30 belongs to policy 99, which does not exist.
class ConvertCopyAnswers : public SessionTest {
protected:
    // The catalogue is created after the base set-up, and TearDown destroys it before the base
    // tears down.
    void SetUp() override {
        SessionTest::SetUp();
        catalog.emplace();
        ASSERT_EQ(catalog->exec("INSERT INTO archGroup (id, defaultCopy, name) VALUES (5, 17, 'sp5'), (7, 0, 'sp7');"
                                "INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (17, 5, 1), (18, 5, 2),"
                                " (30, 99, 4);"),
                  0);
    }
    void TearDown() override {
        catalog.reset();
        SessionTest::TearDown();
    }

    // Posts the request and returns the one reply, as a record of the given type.
    template <class Resp>
    Resp ask(uint64_t code, uint64_t first, uint64_t second, uint64_t expectedReply) {
        uint64_t request[2] = {first, second};
        zksDatabuf buffer = bufferOf(request);
        // Drops earlier replies, so that the one counted below belongs to this request.
        net.clearReplies();
        EXPECT_EQ(hx.post(code, 0, &buffer), 1);
        EXPECT_EQ(net.replies().size(), 1u);
        // ask returns a value, so the ASSERT macros, which return nothing, cannot be used in it.
        // This return keeps replies()[0] from being read when there is none.
        if (net.replies().empty()) return Resp{};
        EXPECT_EQ(net.replies()[0].code, expectedReply);
        EXPECT_EQ(net.replies()[0].group, 0x0D000000u);
        EXPECT_EQ(net.replies()[0].bytes.size(), sizeof(Resp));
        return net.replies()[0].as<Resp>();
    }

    // Optional, so that SetUp and TearDown decide when it is created and destroyed, not the order
    // of the members.
    std::optional<zk::test::TestCatalog> catalog;
};

TEST_F(ConvertCopyAnswers, PrecedenceToCopyId) {
    struct Case {
        uint64_t policy, precedence, copyId;
        int64_t status;
    };
    // The last case falls back to the primary copy 17. Cut to 32 bits, its precedence would be 2
    // and the answer copy 18.
    const Case cases[] = {
        {5, 2, 18, 0},
        {5, 0, 17, 0},  // precedence 0: the primary copy
        {5, 9, 17, 0},  // a precedence that no copy has: the primary copy too
        {99, 1, 0, 9},  // no such policy
        // Ids too wide for their columns name no row, never the row of their low half.
        {(1ull << 32) + 5, 2, 0, 9},
        {5, (1ull << 32) + 2, 17, 0},
    };
    for (const Case& c : cases) {
        auto reply = ask<ZKA_ConvertPrecToCopyIdResp_t>(0x0D000043, c.policy, c.precedence, 0x0D000044);
        EXPECT_EQ(reply.copyId, c.copyId) << c.policy << "/" << c.precedence;
        EXPECT_EQ(reply.status, c.status) << c.policy << "/" << c.precedence;
    }
}

TEST_F(ConvertCopyAnswers, CopyIdToPrecedence) {
    struct Case {
        uint64_t policy, copy, precedence;
        int64_t status;
    };
    // With copy 0 the policy's first copy answers: policy 5 gives copy 17 and so precedence 1.
    // Status 3 stands for a policy that is not found and 9 for a missing copy, but {1, 0} gives 9
    // as well.
    const Case cases[] = {
        {5, 18, 2, 0},
        {5, 0, 1, 0},   // no copy given: the policy's first copy
        {5, 77, 0, 9},  // no such copy
        {99, 30, 0, 3}, // the copy exists, its policy does not
        {1, 0, 0, 9},   // neither a policy nor a copy
        {7, 0, 0, 9},   // a policy without copies has no first copy
        {5, (1ull << 32) + 18, 0, 9},
        {(1ull << 32) + 5, 0, 0, 3},
    };
    for (const Case& c : cases) {
        auto reply = ask<ZKA_ConvertCopyIdToPrecResp_t>(0x0D000180, c.policy, c.copy, 0x0D000181);
        EXPECT_EQ(reply.precedence, c.precedence) << c.policy << "/" << c.copy;
        EXPECT_EQ(reply.status, c.status) << c.policy << "/" << c.copy;
    }
}

TEST_F(ConvertCopyAnswers, DatabaseErrorAnswersStatusTwo) {
    zk::log::Capture capture;
    // The fault hits the next fetch, so it is armed again before each request. The same lookup
    // without a fault would find copy 18.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    auto toCopy = ask<ZKA_ConvertPrecToCopyIdResp_t>(0x0D000043, 5, 2, 0x0D000044);
    EXPECT_EQ(toCopy.status, 2);
    EXPECT_EQ(toCopy.copyId, 0u);
    EXPECT_TRUE(capture.contains("Error retrieving row for AG [5] copy precedence [2]"));
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    // Precedence 0 goes straight to the primary copy, and the failure is logged in other words,
    // without a precedence.
    auto toDefault = ask<ZKA_ConvertPrecToCopyIdResp_t>(0x0D000043, 5, 0, 0x0D000044);
    EXPECT_EQ(toDefault.status, 2);
    EXPECT_EQ(toDefault.copyId, 0u);
    EXPECT_TRUE(capture.contains("Error retrieving row for AG [5] in ArMgrHX::getAGCFromAGAndCopy(): "));

    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    auto toPrecedence = ask<ZKA_ConvertCopyIdToPrecResp_t>(0x0D000180, 5, 18, 0x0D000181);
    EXPECT_EQ(toPrecedence.status, 2);
    EXPECT_EQ(toPrecedence.precedence, 0u);
}

TEST_F(ConvertCopyAnswers, ShortRequestAnswersBadParameterWithoutALookUp) {
    zk::log::Capture capture;
    uint64_t request[2] = {5, 2};
    // Eight of the sixteen bytes: the policy is there but the second number is not. A null buffer
    // must get the same answer.
    zksDatabuf shortBuffer = bufferOf(request, 8);
    for (zksDatabuf* buffer : {static_cast<zksDatabuf*>(nullptr), &shortBuffer}) {
        net.clearReplies();
        hx.post(0x0D000043, 0, buffer);
        ASSERT_EQ(net.replies().size(), 1u);
        auto reply = net.replies()[0].as<ZKA_ConvertPrecToCopyIdResp_t>();
        EXPECT_EQ(net.replies()[0].code, 0x0D000044u);
        EXPECT_EQ(reply.status, 34);
        EXPECT_EQ(reply.copyId, 0u);
    }
    EXPECT_FALSE(capture.contains("getAGCFromAGAndCopy"));
}

// The second argument of post varies between 0, 0xFFFFFFFF and 12. It must change neither the
// reply's bytes nor the name under which the time is counted.
TEST_F(ConvertCopyAnswers, AnswersAreTimedUnderTheirNamesWhateverTheSecondNumber) {
    diagnostics("1");
    uint64_t request[2] = {5, 2};
    zksDatabuf buffer = bufferOf(request);
    hx.post(0x0D000043, 0, &buffer);
    hx.post(0x0D000043, 0xFFFFFFFF, &buffer);
    hx.post(0x0D000180, 12, &buffer);
    ASSERT_EQ(net.replies().size(), 3u);
    EXPECT_EQ(net.replies()[0].bytes, net.replies()[1].bytes);

    // A copy of the table, so looking up a name that is not there does not alter the manager's
    // own.
    auto table = ArchiveManagerHX::perfTable();
    EXPECT_EQ(table["ZKA_CONVERT_PRECTOCOPYID_REQ"].count, 2);
    EXPECT_EQ(table["ZKA_CONVERT_COPYIDTOPREC_REQ"].count, 1);
}

TEST_F(ConvertCopyAnswers, InProcessLookUpLogsToTheObjectsOwnLog) {
    zk::log::Capture capture;
    ArchiveManagerHX inProcess(nullptr);
    // An arbitrary value that no copy has, to show that a failed look-up does not write to its
    // output.
    unsigned long copyId = 1234;
    EXPECT_EQ(inProcess.getAGCFromAGAndCopy(99, 1, &copyId, nullptr), 9);
    EXPECT_EQ(copyId, 1234u);  // left as it was
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "No Archive Group for AG [99] was found!");
    EXPECT_NE(lines[0].log, "archmgr_3DBAAD8D");
}

}  // namespace
