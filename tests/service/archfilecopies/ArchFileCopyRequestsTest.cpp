// Archive files created on a secondary copy and finalised there, through post
// with the replies read from the network stand-in.
#include <string>

#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/db/DBProcRegistry.h"
#include "service/archfilecopies/ArchFileCopyMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

using namespace zk::db;

constexpr uint64_t kCreate = 0x0D0000C6, kCreateReply = 0x0D0000C7;
constexpr uint64_t kFinalize = 0x0D000009, kFinalizeReply = 0x0D00000A;
constexpr uint64_t kPause = 12'777;  // 10 000 + 7777 mod 5000
constexpr int kSecondary = 101;

// The procedure stand-ins count their calls and fail the first g_failures of
// them with g_failure before the real body runs.
int g_calls = 0;
int g_failures = 0;
int g_failure = 0;
ProcBody g_realCreate = nullptr;
ProcBody g_realClose = nullptr;
int failingThen(ProcCall& call, ProcBody real) {
    return ++g_calls <= g_failures ? g_failure : real(call);
}
int failingCreate(ProcCall& call) { return failingThen(call, g_realCreate); }
int failingClose(ProcCall& call) { return failingThen(call, g_realClose); }

// Policy 10 with default copy 100 and secondary copy 101; archive file 20 of
// deployment 2 on the default copy.
class ArchFileCopyRequests : public chunktest::ChunkTest {
protected:
    void SetUp() override {
        ChunkTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'sp10', 100);"
            "INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (100, 10, 'primary'), (101, 10, 'secondary');"
            "INSERT INTO archFile (id, quadrelId, archGroupId) VALUES (20, 2, 10);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (20, 2, 100, 1)");
        g_calls = g_failures = g_failure = 0;
    }
    void TearDown() override {
        if (g_realCreate) replaceProcedure("archFileCopyCreate", g_realCreate);
        if (g_realClose) replaceProcedure("archFileClose", g_realClose);
        g_realCreate = g_realClose = nullptr;
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        amhx::keys::backupKeyMap.clear();
        ChunkTest::TearDown();
    }

    void failCreation(int times, int code) {
        if (!g_realCreate) g_realCreate = replaceProcedure("archFileCopyCreate", &failingCreate);
        g_calls = 0;
        g_failures = times;
        g_failure = code;
    }
    void failClose(int times, int code) {
        if (!g_realClose) g_realClose = replaceProcedure("archFileClose", &failingClose);
        g_calls = 0;
        g_failures = times;
        g_failure = code;
    }

    int64_t create(uint64_t copyId) {
        net.clearReplies();
        ZKA_CreateAfileCopyReq_t req{2, 10, 20, copyId};
        post(kCreate, req);
        return onlyReply<ZKA_CreateAfileCopyResp_t>(kCreateReply).status;
    }
    int64_t finalize(uint64_t copyId, uint64_t flags) {
        net.clearReplies();
        ZKA_AfileFinalizeCopyReq_t req;
        req.quadrelId = 2;
        req.archGroupId = 10;
        req.archFileId = 20;
        req.archCopyId = copyId;
        req.flags = flags;
        post(kFinalize, req);
        return onlyReply<ZKA_AfileFinalizeCopyResp_t>(kFinalizeReply).status;
    }

    static void cacheKey(int copyId) {
        AMEncryptionKey_t key;
        key.encType = 3;
        key.keyLen = 128;
        AMEncryption().rememberBackupEncKey({20, copyId, 2}, key);
    }
    static bool keyCached(int copyId) {
        AMEncryptionKey_t out;
        return AMEncryption().getBackupEncKey(0, {20, copyId, 2}, out, true) == 0;
    }
    long long copyRows() const { return catalog.scalar("SELECT COUNT(*) FROM archFileCopy WHERE archFileId = 20"); }
    long long flagsOn(int copyId) const {
        return catalog.scalar("SELECT flags FROM archFileCopy WHERE archFileId = 20 AND archCopyId = " +
                              std::to_string(copyId));
    }
};

TEST_F(ArchFileCopyRequests, ACopyIsCreatedThenFinalisedAndItsKeyForgotten) {
    EXPECT_EQ(create(kSecondary), 0);
    EXPECT_EQ(catalog.scalar("SELECT isValid FROM archFileCopy WHERE archFileId = 20 AND archCopyId = 101"), 1);
    cacheKey(kSecondary);
    cacheKey(100);
    EXPECT_EQ(finalize(kSecondary, 0x2014), 0);
    EXPECT_EQ(flagsOn(kSecondary), 0x14 | 0x10000);
    EXPECT_EQ(flagsOn(100), 0);
    EXPECT_FALSE(keyCached(kSecondary));
    EXPECT_TRUE(keyCached(100));
    EXPECT_TRUE(slept.empty());
}

TEST_F(ArchFileCopyRequests, OnlyThreeRequestFlagsReachTheClose) {
    const struct {
        uint64_t flags;
        long long copyFlags;
    } cases[] = {{0x14, 0x14}, {0x4, 0x4}, {0x2004, 0x4 | 0x10000}, {0x8, 0}, {~0x2014ull, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        sql("UPDATE archFileCopy SET flags = 0");
        EXPECT_EQ(finalize(100, c.flags), 0);
        EXPECT_EQ(flagsOn(100), c.copyFlags);
    }
}

// A creation is called again 10 to 15 seconds after each failure, with one
// pause also after the last; a refusal that waiting cannot change is answered
// at once.
TEST_F(ArchFileCopyRequests, CreationRetriesFailuresButNotRefusals) {
    struct Case {
        const char* name;
        const char* bound;
        uint64_t copyId;
        int failures;
        int64_t status;
        int calls;
        size_t pauses;
    } cases[] = {
        {"succeeds at once", "3", kSecondary, 0, 0, 1, 0},
        {"fails once", "3", kSecondary, 1, 0, 2, 1},
        {"fails every time", "2", kSecondary, 9, 2, 3, 3},
        {"fails with bound 0", "0", kSecondary, 9, 2, 1, 1},
        {"the policy's default copy", "3", 100, 0, 16, 1, 0},
        {"no key for the copy", "3", kSecondary, 0, 35, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM archFileCopy WHERE archCopyId <> 100");
        // A key to wrap again, but no key text.
        sql("UPDATE archFileCopy SET encRSA = " + std::to_string(c.status == 35 ? 2 : 0) + " WHERE archCopyId = 100");
        retryBound(c.bound);
        failCreation(c.failures, DB_BUSY);
        slept.clear();
        capture.clear();
        EXPECT_EQ(create(c.copyId), c.status);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(slept, std::vector<uint64_t>(c.pauses, kPause));
        EXPECT_EQ(copyRows(), c.status == 0 ? 2 : 1);
        EXPECT_EQ(linesWith("Created archFile [20] copy [101]. retryCount [1]"), c.failures == 1 ? 1 : 0);
        EXPECT_EQ(linesWith("A lock request timeout"), c.failures == 0 ? 0 : std::min(c.failures, c.calls));
    }
}

// Lock time-outs are tried again and then the key is forgotten all the same;
// any other failure is answered at once and keeps the key for the writer.
TEST_F(ArchFileCopyRequests, FinalisationRetriesOnlyLockTimeouts) {
    using faults::Point;
    struct Case {
        const char* name;
        int failures, failure;
        Point point;
        int injected;  // 0: none
        int64_t status;
        int attempts;
        size_t pauses;
        bool forgotten;
    } cases[] = {
        {"a lock time-out, then closed", 1, DB_BUSY, Point::Call, 0, 0, 2, 1, true},
        {"lock time-outs outlast the retries", 9, DB_BUSY, Point::Call, 0, 2, 2, 1, true},
        {"another procedure error", 9, 2011, Point::Call, 0, 2, 1, 0, false},
        {"the transaction does not start", 0, 0, Point::Start, 2011, 2, 0, 0, false},
        {"the commit fails", 0, 0, Point::Commit, DB_BUSY, 2, 1, 0, false},
    };
    retryBound("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("UPDATE archFileCopy SET flags = 0");
        cacheKey(100);
        failClose(c.failures, c.failure);
        if (c.injected) faults::injectNext(c.point, c.injected);
        slept.clear();
        EXPECT_EQ(finalize(100, 0x4), c.status);
        EXPECT_EQ(g_calls, c.attempts);
        EXPECT_EQ(slept.size(), c.pauses);
        EXPECT_EQ(keyCached(100), !c.forgotten);
        EXPECT_EQ(flagsOn(100), c.status == 0 ? 0x4 : 0);
    }
}

TEST_F(ArchFileCopyRequests, AFinalisationOfACopyWithoutItsRowIsRefusedAndKeepsTheKey) {
    cacheKey(kSecondary);
    EXPECT_EQ(finalize(kSecondary, 0x4), 2);
    EXPECT_TRUE(keyCached(kSecondary));
    EXPECT_TRUE(slept.empty());
    EXPECT_EQ(linesWith("The close was refused for archFileId [20]"), 1);

    // A copy id too wide for its column never closes the copy of its low half.
    ASSERT_EQ(create(kSecondary), 0);
    const long long flags = flagsOn(kSecondary);
    EXPECT_EQ(finalize((uint64_t{1} << 32) | kSecondary, 0x4), 2);
    EXPECT_EQ(flagsOn(kSecondary), flags);
    EXPECT_TRUE(keyCached(kSecondary));
    EXPECT_EQ(linesWith("an id does not fit its column"), 1);
}

// The copy is made all the same; the caller learns that its answer went nowhere.
TEST_F(ArchFileCopyRequests, AnUnsentCreationReplyIsReportedToTheCaller) {
    net.setFailSends(true);
    ZKA_CreateAfileCopyReq_t req{2, 10, 20, kSecondary};
    EXPECT_EQ(session.createArchFileCopy(&req), 0x10000002);
    EXPECT_EQ(copyRows(), 2);
    EXPECT_EQ(linesWith("Failed to send the reply of the archive file copy creation for archFile [20] copy [101]"), 1);
}

TEST_F(ArchFileCopyRequests, ShortRequestsAreAnsweredWithABadParameter) {
    for (auto [code, reply] : {std::pair{kCreate, kCreateReply}, std::pair{kFinalize, kFinalizeReply}}) {
        net.clearReplies();
        uint64_t tooShort[2] = {2, 10};
        zksDatabuf buffer{sizeof tooShort, sizeof tooShort, 0, tooShort};
        session.post(code, 0, &buffer);
        EXPECT_EQ(onlyReply<ZKA_CreateAfileCopyResp_t>(reply).status, 34);
    }
    EXPECT_EQ(copyRows(), 1);
}

}  // namespace
