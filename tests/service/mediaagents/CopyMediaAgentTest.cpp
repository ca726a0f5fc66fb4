/*
 * Checks which media agent the handler chooses for a policy, a copy or a subclient, and what it
 * reports when none can be used. In the seeded catalogue copy 101 has two data paths, first to
 * media agent 910 and then to 911, so the tests disable hosts or delete rows and watch the choice
 * move on or fail. A failure shows in the status, in the message container a caller may attach to
 * the result, and in the captured events and log lines. Host rows are changed in place, so the
 * tests that loop over host states restore them before each round.
 */
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/log/EvMessageContainer.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

using matest::MediaAgentTest;

// A zero leaves that key open: byAGC(10, 0) goes by the policy and byAGC(0, 102) by the copy. The
// defaults serve tests in which client and job do not matter; the event test passes its own job in
// order to find it again.
GetMediaAgentByAGCArgs_t byAGC(uint64_t policy, uint64_t copy, uint64_t client = 900, uint64_t job = 77) {
    GetMediaAgentByAGCArgs_t args;
    args.archGroupId = policy;
    args.copyId = copy;
    args.clientId = client;
    args.jobId = job;
    args.appId = 500;
    return args;
}

TEST_F(MediaAgentTest, PreferredMediaAgentOfTheCopyWithItsDrivePoolAndLibrary) {
    auto args = byAGC(10, 0);
    GetMediaAgentRetHX_t ret;
    ASSERT_EQ(hx.getMediaAgentByAGC(&args, &ret), 0);
    EXPECT_EQ(ret.mediaAgentId, 910u);
    EXPECT_EQ(ret.mediaAgentName, "ma1");
    EXPECT_EQ(ret.mediaAgentHostName, "ma1.net");
    // The mangled name joins the host name, the agent's name and two numbers with asterisks.
    EXPECT_EQ(ret.mangledHostName, "ma1.net*ma1*8400*8401");
    EXPECT_EQ(ret.drivePoolId, 50u);
    EXPECT_EQ(ret.drivePoolType, 10001u);
    EXPECT_EQ(ret.libraryId, 70u);
}

TEST_F(MediaAgentTest, FailsOverToTheNextDataPathWhenTheMediaAgentCannotBeUsed) {
    // The DELETE stands last because the reset at the head of the loop updates existing rows and
    // could not bring the deleted one back.
    const char* states[] = {"UPDATE MMHost SET OfflineReason = 4 WHERE ClientId = 910",
                            "UPDATE MMHost SET MMHostEnabled = 0 WHERE ClientId = 910",
                            "UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 910",
                            "DELETE FROM MMHost WHERE ClientId = 910"};
    for (const char* state : states) {
        // Undoes the previous state, so that 910 is out of use for one reason at a time and 911
        // stays usable.
        sql("UPDATE MMHost SET OfflineReason = 0, MMHostEnabled = 1, MMHostSoftState = 0");
        sql(state);
        auto args = byAGC(10, 101);
        GetMediaAgentRetHX_t ret;
        ASSERT_EQ(hx.getMediaAgentByAGC(&args, &ret), 0) << state;
        // Drive pool 51 and library 71 belong to the second data path, so the pool and the library
        // must move along with the agent.
        EXPECT_EQ(ret.mediaAgentId, 911u) << state;
        EXPECT_EQ(ret.drivePoolId, 51u) << state;
        EXPECT_EQ(ret.libraryId, 71u) << state;
    }
}

TEST_F(MediaAgentTest, NoUsableMediaAgentGivesTheReasonOfTheFirstDataPath) {
    // Both cases disable both agents, with the reasons swapped. The expected message follows 910,
    // the agent of the first path: offline gives error 357, switched off gives 383. If the last
    // path's reason were reported, both cases would fail.
    const struct {
        const char* states;
        int messageId;
        const char* line;
    } cases[] = {
        {"UPDATE MMHost SET OfflineReason = 1 WHERE ClientId = 910; UPDATE MMHost SET MMHostEnabled = 0 WHERE ClientId "
         "= 911",
         0x3E000079, "ZKMMDBCopyFailover::getPrefferedMediaAgent() returned error [357] for copy [101] APP_Client [900]."},
        {"UPDATE MMHost SET MMHostEnabled = 0 WHERE ClientId = 910; UPDATE MMHost SET OfflineReason = 1 WHERE ClientId "
         "= 911",
         0x3E0000AC, "ZKMMDBCopyFailover::getPrefferedMediaAgent() returned error [383] for copy [101] APP_Client [900]."},
    };
    for (const auto& c : cases) {
        sql("UPDATE MMHost SET OfflineReason = 0, MMHostEnabled = 1, MMHostSoftState = 0");
        sql(c.states);
        // Without this a log line of the first case would still be there when the second is
        // checked.
        capture.clear();
        auto args = byAGC(10, 101);
        EvMessageContainer messages;
        messages << "earlier";  // the reason replaces what the container held
        GetMediaAgentRetHX_t ret;
        ret.messages = &messages;
        EXPECT_EQ(hx.getMediaAgentByAGC(&args, &ret), 2) << c.states;
        EXPECT_EQ(messages.GetMessageID(), c.messageId) << c.states;
        EXPECT_TRUE(messages.arguments().empty()) << c.states;
        EXPECT_TRUE(capture.contains(c.line)) << c.states;
        EXPECT_EQ(ret.mediaAgentId, 0u) << c.states;
    }
}

TEST_F(MediaAgentTest, StatusesOfThePolicyAndDrivePoolReads) {
    // The data path of copy 104 names drive pool 59, which has no row of its own; the case for
    // that copy expects status 28.
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (104, 10, 4);"
        "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (9, 104, 59, 910, 1)");
    struct Case {
        const char* what;
        uint64_t policy, copy;
        int status;
        uint64_t mediaAgentId;
    };
    // Policy 1 with copy 0 counts as no policy at all and gives 3, while policy 77 is taken as a
    // real id, is not found and gives 100. The failing cases leave the media agent id at 0.
    const Case cases[] = {
        {"policy read through the copy", 0, 102, 0, 911},
        {"a copy that does not exist", 0, 999, 100, 0},
        {"a policy that does not exist", 77, 0, 100, 0},
        {"a drive pool without its row", 10, 104, 28, 0},
        {"no policy and no copy", 1, 0, 3, 0},
    };
    for (const Case& c : cases) {
        auto args = byAGC(c.policy, c.copy);
        GetMediaAgentRetHX_t ret;
        EXPECT_EQ(hx.getMediaAgentByAGC(&args, &ret), c.status) << c.what;
        EXPECT_EQ(ret.mediaAgentId, c.mediaAgentId) << c.what;
    }
    // None of these calls attached a message container, so even the case with status 3 raised no
    // event.
    EXPECT_TRUE(capture.events().empty());
}

TEST_F(MediaAgentTest, InvalidPolicyRaisesTheEventOnlyForACallerThatWantsTheReason) {
    // The job id 4242 differs from the default 77, so the event can be tied to this call.
    auto args = byAGC(1, 0, 900, 4242);
    GetMediaAgentRetHX_t ret;
    EvMessageContainer messages;
    ret.messages = &messages;
    EXPECT_EQ(hx.getMediaAgentByAGC(&args, &ret), 3);
    const auto events = capture.events();
    // This has to be an ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(events.size(), 1u);
    const auto& event = events.front();
    EXPECT_EQ(event.messageId, 0x50000107);
    EXPECT_EQ(event.jobId, 4242);
    ASSERT_EQ(event.args.size(), 5u);
    EXPECT_TRUE(capture.contains("Client[client1]"));
    EXPECT_TRUE(capture.contains("Subclient[default]"));

    // Removes the event and the lines of the first call; otherwise the checks for silence below
    // would see them.
    capture.clear();
    GetMediaAgentRetHX_t quiet;
    EXPECT_EQ(hx.getMediaAgentByAGC(&args, &quiet), 3);
    EXPECT_TRUE(capture.events().empty());
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(MediaAgentTest, AnalyticsPolicyTakesTheFirstFailOverEntryAndItsClientNames) {
    auto args = byAGC(40, 0);
    GetMediaAgentRetHX_t ret;
    ASSERT_EQ(hx.getMediaAgentByAGC(&args, &ret), 0);
    EXPECT_EQ(ret.mediaAgentId, 911u);
    EXPECT_EQ(ret.mediaAgentName, "ma2");
    EXPECT_EQ(ret.mediaAgentHostName, "ma2.net");
    EXPECT_EQ(ret.mangledHostName, "ma2.net*ma2*8400*8401");
    // For this policy the agent comes without a drive pool or a library, so both ids stay 0.
    EXPECT_EQ(ret.drivePoolId, 0u);
    EXPECT_EQ(ret.libraryId, 0u);

    sql("DELETE FROM MMDataPath WHERE CopyId = 401");
    GetMediaAgentRetHX_t empty;
    // An analytics policy without data paths still returns 0, so a caller has to look at the media
    // agent id as well as the status.
    EXPECT_EQ(hx.getMediaAgentByAGC(&args, &empty), 0);
    EXPECT_EQ(empty.mediaAgentId, 0u);
}

TEST_F(MediaAgentTest, MediaAgentOfASubclientOrOfAGivenCopy) {
    GetMediaAgentArgsHX_t args;
    // No copy is set, so the subclient's policy leads to 910. With copy 102 set below, the same
    // arguments lead to 911.
    args.appId = 500;
    GetMediaAgentRetHX_t ret;
    ASSERT_EQ(hx.getMediaAgent(&args, &ret), 0);
    EXPECT_EQ(ret.mediaAgentId, 910u);

    args.copy = 102;
    GetMediaAgentRetHX_t byCopy;
    ASSERT_EQ(hx.getMediaAgent(&args, &byCopy), 0);
    EXPECT_EQ(byCopy.mediaAgentId, 911u);

    GetMediaAgentArgsHX_t unknown;
    unknown.appId = 555;
    GetMediaAgentRetHX_t none;
    EXPECT_EQ(hx.getMediaAgent(&unknown, &none), 2);
    EXPECT_TRUE(capture.contains("Failed to retrieve archive group for appId [555]."));
}

// A client given in the arguments reaches the media-agent choice in place of
// the subclient's own (900), on every path that can take one.
TEST_F(MediaAgentTest, ClientGivenInTheArgumentsOverridesTheSubclientsClient) {
    sql("UPDATE MMHost SET OfflineReason = 1");  // the choice fails and names the client it was given
    // Zero means that no client was given, so the log has to name 900, while 922 has to appear as
    // passed. The braces give both list elements the same type, which the range loop needs.
    for (uint64_t given : {uint64_t{0}, uint64_t{922}}) {
        const std::string named = "APP_Client [" + std::to_string(given ? given : 900) + "]";
        GetMediaAgentArgsHX_t ofSubclient;
        ofSubclient.appId = 500;
        ofSubclient.clientId = given;
        GetMediaAgentArgsHX_t ofIndex = ofSubclient;
        // The index lookups read this field as a copy precedence, whereas getMediaAgent takes a
        // copy id such as 102 in the test above.
        ofIndex.copy = 2;
        const struct {
            const char* path;
            // The three lookups share one signature, so a member pointer lets the same checks run
            // over all of them.
            int (ArchiveManagerHX::*lookUp)(GetMediaAgentArgsHX_t*, GetMediaAgentRetHX_t*);
            GetMediaAgentArgsHX_t args;
        } paths[] = {{"getMediaAgent", &ArchiveManagerHX::getMediaAgent, ofSubclient},
                     {"getIndexMediaAgent", &ArchiveManagerHX::getIndexMediaAgent, ofIndex},
                     {"getRegularOrBCDIndexMediaAgent", &ArchiveManagerHX::getRegularOrBCDIndexMediaAgent, ofIndex}};
        // Each entry is copied because the lookups take a pointer to arguments that are not const,
        // and the array is const.
        for (auto p : paths) {
            capture.clear();
            GetMediaAgentRetHX_t ret;
            EXPECT_EQ((hx.*p.lookUp)(&p.args, &ret), 2) << p.path;
            EXPECT_TRUE(capture.contains(named)) << p.path << " " << named;
        }
    }
}

TEST_F(MediaAgentTest, DatabaseFailuresOfTheMediaAgentChoice) {
    auto args = byAGC(10, 101);
    GetMediaAgentRetHX_t ret;
    // The status depends on the step that fails: the drive pool procedure gives 2, the first read
    // passes the database code 2005 through, and a failure one fetch later gives 2 again.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "MMS2GetDrivePoolInfo");
    EXPECT_EQ(hx.getMediaAgentByAGC(&args, &ret), 2);
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    EXPECT_EQ(hx.getMediaAgentByAGC(&args, &ret), 2005);
    // The policy is read; then the copy's data paths are not.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2005);
    EXPECT_EQ(hx.getMediaAgentByAGC(&args, &ret), 2);
    auto analytics = byAGC(40, 0);
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2005);
    GetMediaAgentRetHX_t unread;
    // A failed read of the analytics policy's data paths gives 2, unlike an empty list of them,
    // which gives 0.
    EXPECT_EQ(hx.getMediaAgentByAGC(&analytics, &unread), 2);
    EXPECT_EQ(unread.mediaAgentId, 0u);
    // A copy without data path, and one whose id does not fit its column.
    auto wide = byAGC(10, (uint64_t{1} << 32) + 101);
    // The low 32 bits of this id are 101, so a shortened id would find copy 101 and succeed.
    // Status 100 shows that it is treated as a copy that does not exist.
    EXPECT_EQ(hx.getMediaAgentByAGC(&wide, &ret), 100);
    sql("DELETE FROM MMDataPath WHERE CopyId = 101");
    // A regular policy without data paths is a failure, whereas the analytics policy above
    // returned 0 in that state.
    EXPECT_EQ(hx.getMediaAgentByAGC(&args, &ret), 2);
}

}  // namespace
