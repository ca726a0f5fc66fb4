// A copy's dedup properties as a job sees them, and the client cache bit of a
// copy, served through post.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/settings/Settings.h"
#include "service/mediaagentqueries/CopyDedupMsgs.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"
#include "tests/support/TestCatalog.h"

namespace {

// The tests post two kinds of request, one reading a copy's properties as a job sees them and one
// switching the client cache bit, and check the reply, the log and the stored flags. Both go
// through post, which builds a new network, session and handler for each call, so a case can
// choose its own peer. SetUp lays out the policies, copies, stores and jobs, and most cases are
// just a few ids into that layout. Flags in a properties reply are worked out from the stored
// column, the store and the job, so they can differ from what the catalogue holds.
constexpr uint64_t kSetCacheFlags = 0x0D000152;
constexpr uint64_t kGetCopyProperties = 0x0D000154;
// SetUp writes these bits in decimal: 8650752 is 0x840000, single instancing with read-less,
// 8388608 is 0x800000, read-less alone, and 8650753 adds bit 0x1 to the first.
constexpr uint32_t kSingleInstancing = 0x40000;
constexpr uint32_t kNoSignatureLookup = 0x100000;
constexpr uint32_t kReadless = 0x800000;
// No copy in SetUp starts with this bit, so finding it afterwards proves that a request set it.
constexpr uint32_t kClientCache = 0x20000000;

// Policy 10 (block size 128) has the default copy 101 and its secondary copy
// 102; copy 103 of policy 10 keeps read-less dedup without single instancing;
// copy 302 of policy 30 (block size 512) copies from 101 and also has dedupe
// bit 0x1, which nothing here changes; policy 5, ahead of
// them by id, has the default copy 103. Media agent ma1 (910)
// hosts the data path of copy 101, ma2 (911) that of copy 102.
// Dedup stores: 1 current (media agent release 15), 2 old (release 14, version
// 1), 3 current but offline (status 1). Copy 101 writes to store 1, copy 102 to
// store 2 (link without both state bits, so not active), copy 302 to store 2
// (a link of both state bits alone).
// Jobs: 1 a backup, 2 of operation type 14 for subclient 500 (policy 10, store
// 1 on copy 101 and store 2 on copy 102, associated with subclient policy 600 whose
// single instancing is off; subclient 501 uses store 2 on copy 101), 3 of sub-operation type 97, 4 of operation type 14 without a
// running backup.
class CopyDedupTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
        // Copy 101 has mostly different numbers in its columns, 11 to 16 at the end, so that
        // mixed-up reply fields show. Policy 600 has its option twice, '0' with modified 0 and '1'
        // with modified 99: the first is the one in force, and the tests would see
        // no-signature-lookup vanish if the second were read.
        sql("INSERT INTO archGroup (id, name, defaultCopy, SIBlockSizeKB) VALUES (5, 'SP5', 103, 128),"
            " (10, 'SP10', 101, 128), (30, 'SP30', 301, 512);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, flags, maxMultiplex, isActive, type,"
            " sourceCopyId, maxStreamNum, NWWriteSpeed, encType, encKeyLen, isSnapCopy, isMirrorCopy, dedupeFlags,"
            " siloAppId, nDataInstance, nSiloStreams, blockCacheValidDays, siloRestoreMAClientId,"
            " SIDBSnapIntervalHours) VALUES"
            " (101, 10, 1, 'Primary', 7, 3, 1, 1, 0, 4, 9, 2, 256, 0, 1, 8650752, 11, 12, 13, 14, 15, 16),"
            " (102, 10, 2, 'Secondary', 0, 0, 1, 2, 101, 0, 0, 0, 0, 0, 0, 8650752, 0, 0, 0, 0, 0, 0),"
            " (103, 10, 3, 'Readless', 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 8388608, 0, 0, 0, 0, 0, 0),"
            " (302, 30, 2, 'Other', 0, 0, 1, 2, 101, 0, 0, 0, 0, 0, 0, 8650753, 0, 0, 0, 0, 0, 0);"
            "INSERT INTO APP_Client (id, name, releaseId) VALUES (8, 'ma8', 15), (9, 'ma9', 14), (910, 'ma1', 15),"
            " (911, 'ma2', 15);"
            "INSERT INTO MMDataPath (DataPathId, CopyId, HostClientId) VALUES (1, 101, 910), (2, 102, 911);"
            "INSERT INTO IdxSIDBStore (SIDBStoreId, QuadrelId, Status) VALUES (1, 2, 0), (2, 2, 0), (3, 2, 1);"
            "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId, ClientId, Version) VALUES"
            " (1, 11, 2, 8, 1), (2, 21, 2, 9, 1), (3, 31, 2, 8, 1);"
            "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId, flags) VALUES (101, 1, 2, 7),"
            " (102, 2, 2, 4), (302, 2, 2, 6);"
            "INSERT INTO JMJobInfo (jobId, quadrelId, opType, subOpType) VALUES (1, 2, 4, 0), (2, 2, 14, 0),"
            " (3, 2, 4, 97), (4, 2, 14, 0);"
            "INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (2, 2, 500);"
            "INSERT INTO APP_Application (id, clientId, dataArchGrpID) VALUES (500, 910, 10);"
            "INSERT INTO archSubclientCopyDDBMap (appId, copyId, SIDBStoreId) VALUES (500, 101, 1), (501, 101, 2),"
            " (500, 102, 2);"
            "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES"
            " (500, 'Associated subclient Policy', '600', 0), (600, 'Single Instancing Option', '0', 0),"
            " (500, 'Single Instancing Option', '1', 0), (600, 'Single Instancing Option', '1', 99)");
    }


    // Reads the stored column directly, which is the way to see what a cache request changed; the
    // flags in a properties reply are adjusted for the job and its store.
    int dedupeFlagsOf(int copyId) {
        return static_cast<int>(catalog.scalar("SELECT dedupeFlags FROM archGroupCopy WHERE id = " +
                                               std::to_string(copyId)));
    }

    // The request is taken by value, so the buffer points at a local that lives through the whole
    // post. The reply code must be the request code plus one: 0x0D000154 is answered with
    // 0x0D000155.
    template <class Reply, class Request>
    Reply post(uint64_t code, Request request, const std::string& peer = "ma1",
               InProcessPeer kind = InProcessPeer::Remote) {
        InProcessNetwork net(peer, kind);
        net.setFailSends(failSends);
        ZkSessionSend session(&net);
        ArchiveManagerHX hx(&session);
        zksDatabuf buffer{sizeof request, sizeof request, 0, &request};
        hx.post(code, 0, &buffer);
        // With sends failing there is no reply to inspect, so the caller gets a default one that
        // says nothing about the outcome; check the log or the catalogue instead.
        if (failSends) return Reply{};
        EXPECT_EQ(net.replies().size(), 1u);
        if (net.replies().empty()) return Reply{};
        EXPECT_EQ(net.replies()[0].code, code + 1);
        return net.replies()[0].template as<Reply>();
    }

    // Store 0 leaves the choice of store to the job and the copy, while another value is used as
    // given. For a job of operation type 14 the copy id passed here has no effect on the copy
    // described, so the tests pass 999 or 0.
    ZKA_GetCopyPropertiesResp_t properties(int jobId, int copyId, int storeId) {
        return post<ZKA_GetCopyPropertiesResp_t>(kGetCopyProperties,
                                                 ZKA_GetCopyPropertiesReq_t{jobId, copyId, storeId});
    }

    // After its first field the request holds source copy, destination copy and flags, in that
    // order. Peer and kind are parameters because the right to change the bit depends on who is
    // connected.
    ZKA_SetCopyClientCacheDBFlagsResp_t cacheFlags(const ZKA_SetCopyClientCacheDBFlagsReq_t& req,
                                                   const std::string& peer = "ma1",
                                                   InProcessPeer kind = InProcessPeer::Remote) {
        return post<ZKA_SetCopyClientCacheDBFlagsResp_t>(kSetCacheFlags, req, peer, kind);
    }

    // Collects the log for the whole test, so a text found later may come from an earlier call
    // unless clear is called in between.
    zk::log::Capture capture;
    // Read by post on each call, so setting it affects the calls that follow.
    bool failSends = false;
};

TEST_F(CopyDedupTest, ReplyCarriesTheCopyRowAndTheStoreOfTheJob) {
    const auto reply = properties(1, 101, 0);
    EXPECT_EQ(reply.status, 0u);
    // The order here must match the expected list below, since the loop compares by position and a
    // failure names just the index.
    const int fields[] = {reply.archGroupId, reply.flags, reply.maxMultiplex, reply.isActive, reply.type,
                          reply.sourceCopyId, reply.maxStreamNum, reply.NWWriteSpeed, reply.encType, reply.encKeyLen,
                          reply.isSnapCopy, reply.isMirrorCopy, reply.storeId, reply.siloAppId, reply.nDataInstance,
                          reply.nSiloStreams, reply.blockCacheValidDays, reply.siloRestoreMAClientId,
                          reply.SIDBSnapIntervalHours, reply.id, reply.reserved};
    // The value at index 12 is the store: the request named none, and copy 101's active link leads
    // to store 1.
    const int expected[] = {10, 7, 3, 1, 1, 0, 4, 9, 2, 256, 0, 1, 1, 11, 12, 13, 14, 15, 16, 101, 0};
    for (size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(fields[i], expected[i]) << "field " << i;
    // Store 1 is current and online, copy 101 has no source copy and job 1 is an ordinary backup,
    // so the stored 0x840000 comes back as it is.
    EXPECT_EQ(reply.dedupeFlags, kSingleInstancing | kReadless);
}

// How the read-less bit and the no-signature-lookup bit follow the store, the
// copy chain, the subclient's option and the setting.
TEST_F(CopyDedupTest, DedupeFlagsFollowTheStoreTheChainAndTheJob) {
    // Each case starts from a copy's stored flags. Copy 302 holds 0x840001; its policy has block
    // size 512 but its source copy 101 has 128, so read-less goes and 0x40001 is left. Copy 102
    // has the same source and block size 128, so it keeps 0x840000. Store 2 is too old for
    // read-less, which turns copy 101's 0x840000 into 0x40000 and copy 103's 0x800000 into 0.
    const struct Case {
        const char* what;
        int jobId, copyId, storeId;
        const char* readlessSetting;  // null: missing
        // For job 2 both values come from its subclient: 500 belongs to policy 10, whose default
        // copy is 101, and the subclient's store map gives store 1 for that copy. The requested
        // copy 999 does not exist and is never looked up.
        int expectedStore, expectedCopy;
        // For job 2 the option '0' of the associated policy 600 adds 0x100000 to the stored
        // 0x840000, giving 0x940000.
        uint32_t expectedFlags;
    } cases[] = {
        {"a store the request names is taken as it stands", 1, 101, 2, nullptr, 2, 101, kSingleInstancing},
        {"a block size other than the source copy's drops read-less", 1, 302, 1, nullptr, 1, 302,
         kSingleInstancing | 0x1},
        {"a link with both state bits and no other names the store", 1, 302, 0, nullptr, 2, 302,
         kSingleInstancing | 0x1},
        {"a copy of the same block size keeps it", 1, 102, 1, nullptr, 1, 102, kSingleInstancing | kReadless},
        {"without single instancing the store version still decides", 1, 103, 2, nullptr, 2, 103, 0},
        {"without single instancing the store state is not asked", 1, 103, 3, nullptr, 3, 103, kReadless},
        {"an offline store adds no-signature-lookup", 1, 101, 3, nullptr, 3, 101,
         kSingleInstancing | kReadless | kNoSignatureLookup},
        {"sub-operation 97 loses read-less without the setting", 3, 101, 0, nullptr, 1, 101, kSingleInstancing},
        {"sub-operation 97 loses read-less with the setting 0", 3, 101, 0, "0", 1, 101, kSingleInstancing},
        {"sub-operation 97 keeps read-less with the setting on", 3, 101, 0, "1", 1, 101,
         kSingleInstancing | kReadless},
        {"operation 14 takes the subclient's default copy, store and policy option", 2, 999, 0, nullptr, 1, 101,
         kSingleInstancing | kReadless | kNoSignatureLookup},
    };
    for (const Case& c : cases) {
        // The setting is written or erased for every case, so a value from the case before cannot
        // leak in. A missing setting and the value 0 are separate cases although both drop
        // read-less for sub-operation 97.
        if (c.readlessSetting)
            zk::settings::set("Hubrix", "ArchReadLessDedupe", c.readlessSetting);
        else
            zk::settings::erase("Hubrix", "ArchReadLessDedupe");
        const auto reply = properties(c.jobId, c.copyId, c.storeId);
        EXPECT_EQ(reply.status, 0u) << c.what;
        EXPECT_EQ(reply.storeId, c.expectedStore) << c.what;
        EXPECT_EQ(reply.id, c.expectedCopy) << c.what;
        EXPECT_EQ(reply.dedupeFlags, c.expectedFlags) << std::hex << reply.dedupeFlags << ": " << c.what;
    }
}

// The store check is asked about the job's store on the copy the reply
// describes (for operation type 14 the subclient's default copy, not the
// request's), in its store-state form; the catalogue's own check reads the
// store alone.
TEST_F(CopyDedupTest, TheStoreCheckNamesTheStoreTheCopyAndTheStateKind) {
    // Replaces the catalogue's own procedure so that its inputs can be seen; from the reply alone
    // a wrong copy id would go unnoticed.
    zk::test::ProcedureStandIn recording("MMCheckDDBOnlineStatus", &zk::test::recordingBody);
    // The recorder's inputs and answer are globals, so they are reset before use and again at the
    // end, and nothing passes between tests.
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer = {1LL, 0LL};
    EXPECT_EQ(properties(1, 101, 3).status, 0u);
    EXPECT_EQ(properties(2, 999, 0).status, 0u);
    // The second call asked for copy 999 and store 0, yet the check receives store 1 and copy 101.
    // The third input, 2, is the store-state form in both calls.
    EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<zk::db::DBRowValues>{{3LL, 101LL, 2LL}, {1LL, 101LL, 2LL}}));
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer.clear();
}

TEST_F(CopyDedupTest, SubclientWithoutOptionKeepsSingleInstancing) {
    // Leaves policy 600 with the row of modified 99 alone. That row does not count, so the lookup
    // finds nothing, logs code 100 and falls back to single instancing.
    sql("DELETE FROM APP_SubClientProp WHERE componentNameId = 600 AND modified = 0");
    EXPECT_EQ(properties(2, 0, 0).dedupeFlags, kSingleInstancing | kReadless);
    EXPECT_TRUE(capture.contains("Error for appId [600]: [100, "));
    // Without an associated policy the subclient's own option decides, so the next update has to
    // be made on 500 itself.
    sql("DELETE FROM APP_SubClientProp WHERE componentNameId = 500 AND attrName = 'Associated subclient Policy'");
    // The association row is already gone, so the option is the one row of 500 that this update
    // can touch.
    sql("UPDATE APP_SubClientProp SET attrVal = '0' WHERE componentNameId = 500");
    EXPECT_EQ(properties(2, 0, 0).dedupeFlags, kSingleInstancing | kReadless | kNoSignatureLookup);
    // Properties that cannot be read at all: both reads are logged with the
    // catalogue's failure, and the subclient keeps single instancing.
    sql("DROP TABLE APP_SubClientProp");
    // Drops the earlier log lines, so the two texts below must come from the call made after the
    // table is gone.
    capture.clear();
    EXPECT_EQ(properties(2, 0, 0).dedupeFlags, kSingleInstancing | kReadless);
    EXPECT_TRUE(capture.contains("Error for retreiving SubClient Policy for appId [500]: [2001, no such table: "
                                 "APP_SubClientProp]"));
    // This second read names 500 and not 600, because the associated policy could not be read and
    // the subclient's own option is tried instead.
    EXPECT_TRUE(capture.contains("Error for appId [500]: [2001, no such table: APP_SubClientProp]"));
}

TEST_F(CopyDedupTest, FailuresAnswerStatusTwo) {
    // The cases follow the order of the work: job, store, copy row, store check. A link is active
    // when it has both state bits 2 and 4: copy 102's flags are 4, so it gives no store, while
    // copy 302's 6 would. With unknown store 99 the copy row has already been read, so the reply
    // carries id 101 along with status 2.
    const struct Case {
        const char* what;
        int jobId, copyId, storeId;
        const char* logged;
        int filledCopy;  // 0: nothing filled
    } cases[] = {
        {"unknown job", 99, 101, 0, "Error for jobId [99]: [", 0},
        {"operation 14 without a running backup", 4, 101, 0, "Error for jobId [4]: [", 0},
        {"no active store link", 1, 102, 0, "Error fetching store id for jobId [1]: [", 0},
        {"unknown copy", 1, 999, 1, "Error for copyId [999]: [", 0},
        {"unknown store", 1, 101, 99, "Error getting store version valid for readless", 101},
    };
    // The log is not cleared between cases; each expected text names its own id or step, so a line
    // from another case cannot match.
    for (const Case& c : cases) {
        const auto reply = properties(c.jobId, c.copyId, c.storeId);
        EXPECT_EQ(reply.status, 2u) << c.what;
        EXPECT_EQ(reply.id, c.filledCopy) << c.what;
        EXPECT_TRUE(capture.contains(c.logged)) << c.what;
    }
    // Copy 101 keeps its active link to store 1, yet job 2 now fails: operation type 14 takes its
    // store from the subclient's map and does not fall back on the copy's link.
    sql("DELETE FROM archSubclientCopyDDBMap");
    EXPECT_EQ(properties(2, 0, 0).status, 2u);
    EXPECT_TRUE(capture.contains("Error fetching store id for jobId [2]: ["));
}

TEST_F(CopyDedupTest, DatabaseErrorsAnswerStatusTwo) {
    // This fault hits a read made before the copy row is copied into the reply, so the id stays 0.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    auto reply = properties(1, 101, 0);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.id, 0);
    // Naming the procedure lets the earlier reads succeed and makes the store check fail, after
    // the copy's fields have been filled.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "MMCheckDDBOnlineStatus");
    reply = properties(1, 101, 0);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.id, 101);  // the copy's fields stay filled
    EXPECT_TRUE(capture.contains("Error for copyId [101]: ["));
}

TEST_F(CopyDedupTest, UnsentSuccessReplyIsLogged) {
    // The returned replies are ignored below, since post gives back default ones while sends fail.
    failSends = true;
    properties(1, 101, 0);
    cacheFlags({1, 101, 0, 1});
    EXPECT_TRUE(capture.contains("Error sending successful reply to client"));
    // The update outlives the unsent reply: 0x840000 has become 0x20840000, so a caller that got
    // no answer cannot conclude that nothing changed.
    EXPECT_EQ(static_cast<uint32_t>(dedupeFlagsOf(101)), kSingleInstancing | kReadless | kClientCache);
}

TEST_F(CopyDedupTest, CacheBitChangesOneCopyForAPeerThatServesIt) {
    // The cases run in order on one catalogue, and the expected bits build on one another: copy
    // 101 is set, set again, then cleared. The source copy is used when its id is positive,
    // otherwise the destination, so {1, 102, 101, 1} changes 102 alone and {1, -1, 101, 0} changes
    // 101. Flags 3 sets the bit just as 1 does, and 0 clears it. Setting or clearing a bit that is
    // already so still succeeds.
    const struct Case {
        const char* what;
        const char* peer;
        // A remote peer must be a client that hosts a data path of the copy: ma1 serves 101 but
        // not 102. The local host process is not in the client table and may change either copy,
        // though an id that matches no copy still answers status 2.
        InProcessPeer kind;
        ZKA_SetCopyClientCacheDBFlagsReq_t req;
        uint32_t status;
        bool cached101, cached102;  // the bit afterwards
    } cases[] = {
        {"set on the source copy only", "ma1", InProcessPeer::Remote, {1, 101, 102, 1}, 0, true, false},
        {"set again", "ma1", InProcessPeer::Remote, {1, 101, 0, 3}, 0, true, false},
        {"cleared on the destination copy", "ma1", InProcessPeer::Remote, {1, 0, 101, 0}, 0, false, false},
        {"cleared where it is not set", "ma1", InProcessPeer::Remote, {1, -1, 101, 0}, 0, false, false},
        {"neither copy", "ma1", InProcessPeer::Remote, {1, 0, -5, 1}, 2, false, false},
        {"a media agent of another copy", "ma1", InProcessPeer::Remote, {1, 102, 0, 1}, 2, false, false},
        {"a peer that is no client", "stranger", InProcessPeer::Remote, {1, 101, 0, 1}, 2, false, false},
        {"the other host process", "zkd", InProcessPeer::LocalHostProcess, {1, 102, 101, 1}, 0, false, true},
        {"the other host process on no copy", "zkd", InProcessPeer::LocalHostProcess, {1, 999, 0, 1}, 2, false,
         true},
    };
    for (const Case& c : cases) {
        const auto reply = cacheFlags(c.req, c.peer, c.kind);
        EXPECT_EQ(reply.status, c.status) << c.what;
        // Joining the two reserved fields with OR checks in one step that both are zero.
        EXPECT_EQ(reply.reserved1 | reply.reserved2, 0u) << c.what;
        EXPECT_EQ((dedupeFlagsOf(101) & kClientCache) != 0, c.cached101) << c.what;
        EXPECT_EQ((dedupeFlagsOf(102) & kClientCache) != 0, c.cached102) << c.what;
        // no other bit moves
        EXPECT_EQ(static_cast<uint32_t>(dedupeFlagsOf(101)) & ~kClientCache, kSingleInstancing | kReadless) << c.what;
    }
    EXPECT_TRUE(capture.contains("Invalid srcCopyId [0] dstCopyId [-5] flags [1]"));
    EXPECT_TRUE(capture.contains("Error updating for srcCopy [999] dstCopyId [0] flags [1]: ["));
}

TEST_F(CopyDedupTest, CacheBitUpdateOrPeerCheckFailureAnswersStatusTwo) {
    // The failed read comes while the peer is being checked, so the request is turned down before
    // any update.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    EXPECT_EQ(cacheFlags({1, 101, 0, 1}).status, 2u);
    // The trigger aborts any update of the copy table, so the peer check passes and the update
    // itself fails. Its text 'refused' is what the log line must carry.
    sql("CREATE TRIGGER refuseCopyUpdate BEFORE UPDATE ON archGroupCopy BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(cacheFlags({1, 101, 0, 1}).status, 2u);
    EXPECT_TRUE(capture.contains("Error updating for srcCopy [101] dstCopyId [0] flags [1]: [refused]"));
    // Read after both failures, so it shows that neither attempt left the bit set.
    EXPECT_EQ(dedupeFlagsOf(101) & kClientCache, 0);
}

}  // namespace
