// Whether a snapshot job may still be copied to media, and the reason given
// when it may not.
#include <gtest/gtest.h>

#include <utility>

#include "platform/log/EvMessageContainer.h"
#include "service/snapchecks/SnapToMediaMsgs.h"
#include "tests/service/snapchecks/snapmedia/SnapMediaTestKit.h"

namespace {

using snapmediatest::argsText;
using snapmediatest::StandIn;

// The reply code is the request code plus one. Tests that post kRequest look for their single
// answer under kReply.
constexpr uint64_t kRequest = 0x0D0001C9, kReply = 0x0D0001CA;

class SnapToMediaValidity : public snapmediatest::SnapMediaTest {};

// A request too short to read, or none, reaches no procedure: status 34.
TEST_F(SnapToMediaValidity, AShortOrMissingRequestAnswersBadParameter) {
    StandIn standIn("archMaterializeCheckJobValidity");
    StandIn::answer(0, 1);
    ZKA_CheckJobIsValidForSnapToTapeReq_t req{42, 2, 5, 9};
    // The buffer gives 24 bytes, which cover three of the request's four 64-bit ids, so the last
    // one is cut off.
    zksDatabuf shortBuffer{24, 24, 0, &req};
    for (zksDatabuf* buffer : {&shortBuffer, static_cast<zksDatabuf*>(nullptr)}) {
        net.clearReplies();
        session.post(kRequest, 0, buffer);
        const auto reply = onlyReply<ZKA_CheckJobIsValidForSnapToTapeResp_t>(kReply);
        EXPECT_EQ(std::pair(reply.status, reply.validStatus), std::pair(int64_t{34}, int64_t{0}));
    }
}

// Runs one verdict per table row through the check. Verdicts 10, 11 and 12 share message
// 0x50000100, so only the log text tells them apart. Verdict 0 and the unknown values 15 and -1
// share 0x50000081 and are the ones that return 2.
TEST_F(SnapToMediaValidity, EachStatusGivesItsLineMessageAndReturn) {
    StandIn standIn("archMaterializeCheckJobValidity");
    const struct {
        int status;
        const char* line;  // null: no line
        int messageId;     // 0: container untouched
        int rc;
    } cases[] = {
        {0, "DB Error", 0x50000081, 2},
        {1, nullptr, 0, 0},
        {2, "JobId = [42] QuadrelId = [2] is unpicked", 0x5000007B, 0},
        {3, "JobId = [42] QuadrelId = [2] has no valid data in snap source copy. Hence marked disabled", 0x5000007C, 0},
        {4, "JobId = [42] QuadrelId = [2] is non-full but the corresponding full job", 0x5000007D, 0},
        {5, "ZKA_ARCHMATERIALIZE_BACKUP_COPY_ENABLED [1] flag set", 0x5000007E, 0},
        {6, "JobId = [42] QuadrelId = [2] is non-full and previous jobs", 0x5000007F, 0},
        {7, "A job later than JobId = [42] QuadrelId = [2] is already backup copied", 0x50000080, 0},
        {8, "Snap Job [42], QuadrelId [2] is skipped for backup copy as a backup copy job is already running.",
         0x50000089, 0},
        {9, "as the subclient is deconfigured.", 0x500000A1, 0},
        {10, "has not been backup copied successfully.", 0x50000100, 0},
        {11, "is not found in database.", 0x50000100, 0},
        {12, "has not backed up the VM successfully to backup copy.", 0x50000100, 0},
        {13, "reaching the maximum number of backup copy jobs", 0x500000F9, 0},
        {14, "there are older job(s) pending for backup copy.", 0x500000FB, 0},
        {15, "Unknown ValidStatus [15]", 0x50000081, 2},
        {-1, "Unknown ValidStatus [-1]", 0x50000081, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        StandIn::answer(0, c.status);
        // Lines of the previous case must go, because linesWith below counts whatever has been
        // captured since the last clear.
        capture.clear();
        EvMessageContainer messages;
        // The container starts with an id and arguments of its own. Verdict 1 must leave them as
        // they are, while any other verdict must replace them: the arguments become "42 gold", not
        // "99 earlier 42 gold".
        messages.SetMessageID(7, true);
        messages << 99 << "earlier";
        // No case has the verdict -7, so a match below proves that the check wrote its result.
        int validStatus = -7;
        EXPECT_EQ(hx.checkJobIsValidForSnapToTape(42, 2, 5, 9, validStatus, &messages), c.rc);
        EXPECT_EQ(validStatus, c.status);
        if (c.messageId == 0) {
            EXPECT_EQ(messages.GetMessageID(), 7);
            EXPECT_EQ(argsText(messages.arguments()), "99 earlier");
            EXPECT_FALSE(capture.contains("ArMgrHX::checkJobIsValidForSnapToTape"));
            continue;
        }
        EXPECT_EQ(messages.GetMessageID(), c.messageId);
        EXPECT_EQ(argsText(messages.arguments()), "42 gold");
        EXPECT_EQ(linesWith(c.line), 1);
    }
    // Without a container the verdict is the same.
    StandIn::answer(0, 3);
    int validStatus = 0;
    EXPECT_EQ(hx.checkJobIsValidForSnapToTape(42, 2, 5, 9, validStatus, nullptr), 0);
    EXPECT_EQ(validStatus, 3);
}

TEST_F(SnapToMediaValidity, AFailedOrEmptyCallSetsNoMessageAndAMissingPolicyNameIsEmpty) {
    StandIn standIn("archMaterializeCheckJobValidity");
    const struct {
        long long retCode;
        bool row;
        int fault;  // the call's injected failure; 0 none
        int rc;
    } cases[] = {{0, false, 0, 100}, {5, true, 0, 0}, {0, true, 2011, 2011}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rc);
        StandIn::answer(c.retCode, 2, c.row);
        if (c.fault) failCall("archMaterializeCheckJobValidity", c.fault);
        capture.clear();
        EvMessageContainer messages;
        // Starts at 9 so that the 0 expected below must have been written by the check.
        int validStatus = 9;
        EXPECT_EQ(hx.checkJobIsValidForSnapToTape(42, 2, 5, 0, validStatus, &messages), c.rc);
        EXPECT_EQ(validStatus, 0);
        EXPECT_EQ(messages.GetMessageID(), 0);
        EXPECT_EQ(linesWith("ArchMaterializeCheckJobValidity failed or returned no row. Error [" +
                            std::to_string(c.rc) + "/"),
                  1);
    }
    // SetUp adds policy 5 only, so policy 6 has no name here. The message is still filled, and its
    // text is "42 " with nothing after the separating space.
    StandIn::answer(0, 2);
    capture.clear();
    EvMessageContainer messages;
    int validStatus = 0;
    EXPECT_EQ(hx.checkJobIsValidForSnapToTape(42, 2, 6, 0, validStatus, &messages), 0);
    EXPECT_EQ(argsText(messages.arguments()), "42 ");

    // The policy table cannot be read: the name is empty too.
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "1");
    zk::settings::resetOnceValues();
    // Policy 6 gets a name before the table is renamed, so an empty name can now come only from
    // the failed read and not from a missing row.
    sql("INSERT INTO archGroup (id, name) VALUES (6, 'silver'); ALTER TABLE archGroup RENAME TO unread");
    EvMessageContainer unread;
    EXPECT_EQ(hx.checkJobIsValidForSnapToTape(42, 2, 6, 0, validStatus, &unread), 0);
    sql("ALTER TABLE unread RENAME TO archGroup");
    zk::settings::erase("EventManager", "ARCHIVE_DEBUG_LEVEL");
    zk::settings::resetOnceValues();
    EXPECT_EQ(argsText(unread.arguments()), "42 ");
    // The capture was last cleared before the first lookup of policy 6, so this count covers both
    // lookups, and only the unreadable table has logged the line.
    EXPECT_EQ(linesWith("getArchGroupNameById failed for archGroupId [6], retCode = [-1]"), 1);
}

// The catalogue's own answer: the policy must have backup copy on, and the job
// must still wait for it (101 to 104) and not be withdrawn. Job 48 is of
// deployment 3 only.
TEST_F(SnapToMediaValidity, TheCatalogueDecidesFromPolicyAndJobRows) {
    ASSERT_EQ(catalog.exec("INSERT INTO archMaterializeSnapshotProp (archGroupId, enabled) VALUES (5, 1), (6, 2);"
                           "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled)"
                           " VALUES (40, 2, 102, 0), (41, 2, 102, 1), (43, 2, 100, 0), (45, 2, 101, 0),"
                           " (46, 2, 103, 0), (47, 2, 104, 0), (48, 3, 102, 0)"),
              0);
    // Job 40 waits with 102 and gives 1 on policy 5, but 5 on policies 6 and 7, so the policy
    // decides first. On policy 5 the verdict is 2 for job 41 (disabled), 43 (status 100), 44 (no
    // row) and 48 (other deployment).
    const struct {
        int jobId, policy, status;
    } cases[] = {{40, 5, 1}, {41, 5, 2}, {43, 5, 2}, {44, 5, 2}, {40, 6, 5}, {40, 7, 5},
                 {45, 5, 1}, {46, 5, 1}, {47, 5, 1}, {48, 5, 2}};
    for (const auto& c : cases) {
        int validStatus = 0;
        EXPECT_EQ(hx.checkJobIsValidForSnapToTape(c.jobId, 2, c.policy, 0, validStatus, nullptr), 0);
        EXPECT_EQ(validStatus, c.status) << c.jobId << " on " << c.policy;
    }
}

TEST_F(SnapToMediaValidity, TheRequestRepliesOnceWithTheCheck) {
    StandIn standIn("archMaterializeCheckJobValidity");
    StandIn::answer(0, 14);
    // Ids too wide for their columns name no job: the answer of a failed read,
    // never the verdict on job 42 of deployment 2 in policy 5.
    constexpr uint64_t kHigh = 1ull << 32;
    const ZKA_CheckJobIsValidForSnapToTapeReq_t wide[] = {
        {kHigh + 42, 2, 5, 9}, {42, kHigh + 2, 5, 9}, {42, 2, kHigh + 5, 9}, {42, 2, 5, kHigh + 9}};
    for (ZKA_CheckJobIsValidForSnapToTapeReq_t w : wide) {
        net.clearReplies();
        post(kRequest, w);
        const auto none = onlyReply<ZKA_CheckJobIsValidForSnapToTapeResp_t>(kReply);
        EXPECT_EQ(none.status, 100);
        EXPECT_EQ(none.validStatus, 0);
    }
    // The input line shows the id at its full width, and only the first of the four requests has
    // that job id.
    EXPECT_EQ(linesWith("input params: jobId [4294967338], quadrelId [2], archGroupId [5], SrcCopyId[9]"), 1);
    // Verdict 14 logs this text, as the plain request below shows, so a count of 0 means that no
    // wide request got as far as a verdict.
    EXPECT_EQ(linesWith("Snap Job [42], QuadrelId [2]"), 0);

    net.clearReplies();
    ZKA_CheckJobIsValidForSnapToTapeReq_t req{42, 2, 5, 9};
    post(kRequest, req);
    ZKA_CheckJobIsValidForSnapToTapeResp_t reply = onlyReply<ZKA_CheckJobIsValidForSnapToTapeResp_t>(kReply);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.validStatus, 14);
    // The capture is not cleared in this test, so the single line comes from the plain request
    // alone.
    EXPECT_EQ(linesWith("Snap Job [42], QuadrelId [2]"), 1);

    // An unknown verdict makes the reply's status 2, but the verdict itself still travels in
    // validStatus.
    StandIn::answer(0, -3);
    net.clearReplies();
    post(kRequest, req);
    reply = onlyReply<ZKA_CheckJobIsValidForSnapToTapeResp_t>(kReply);
    EXPECT_EQ(reply.status, 2);
    EXPECT_EQ(reply.validStatus, -3);

    net.clearReplies();
    failCall("archMaterializeCheckJobValidity");
    post(kRequest, req);
    reply = onlyReply<ZKA_CheckJobIsValidForSnapToTapeResp_t>(kReply);
    EXPECT_EQ(reply.status, 2011);
    EXPECT_EQ(reply.validStatus, 0);

    net.clearReplies();
    // Sending fails for this one request only. No reply is recorded, and the failure shows in one
    // log line.
    net.setFailSends(true);
    post(kRequest, req);
    net.setFailSends(false);
    EXPECT_TRUE(net.replies().empty());
    EXPECT_EQ(linesWith("Error sending response ZKA_CHECK_JOB_ISVALID_FOR_SNAPTOTAPE_RESP - error ["), 1);
}

}  // namespace
