// The oldest creation request through the dispatcher: no copy check, the
// allocation's own no-key types and valid-flag rule, and a refused key
// answered before the operator and the job are told.
#include <gtest/gtest.h>

#include "keys/KeyCaches.h"
#include "tests/service/archfilecreation/CreationTestKit.h"

namespace {

using namespace creationtest;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

constexpr uint64_t kAllocate = 0x0D000001;

class AllocationTest : public CreationTest {
protected:
    ZKA_AllocAfileIdReq_t allocation(int appId, uint64_t fileType) {
        ZKA_AllocAfileIdReq_t r;
        r.head.quadrelId = 2;
        r.head.archGroupId = kPolicy;
        r.appId = static_cast<uint64_t>(appId);
        r.archCopyId = kCopy;
        r.jobId = kJob;
        r.name = name;
        r.clientId = appId == kEncryptingApp ? 5 : 6;
        r.fileType = fileType;
        r.backupLevel = 0x8000;
        return r;
    }
    ZKA_AllocAfileIdResp_t allocate(ZKA_AllocAfileIdReq_t& r) {
        const SentReply sent = post(kAllocate, r);
        EXPECT_EQ(sent.code, 0x0D000002u);
        EXPECT_EQ(sent.bytes.size(), 40u);
        return sent.as<ZKA_AllocAfileIdResp_t>();
    }
    long long fileValue(const char* column, uint64_t id) const {
        return catalog.scalar(std::string("SELECT ") + column + " FROM archFile WHERE id = " + std::to_string(id));
    }
};

TEST_F(AllocationTest, AllocatesWithTheKeysOfItsOwnFileTypes) {
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (61, 6, 2)"), 0);
    struct Case {
        const char* what;
        int appId;
        uint64_t fileType, copy, flags, isValid;
        long long storedType, encKeyType, isValidAfter, fileFlags, copyFlags;
    };
    const Case cases[] = {
        {"type 7 carries a key here; type 3 keeps the requested flag", kEncryptingApp, 7, kCopy, 0x2 | 0x1, 0, 7, 5, 0, 0x1, 0x1},
        {"type 6 too, whatever bit 0x8 says", kEncryptingApp, 6, kCopy, 0x8, 1, 6, 5, 1, 0, 0},
        {"type 36 stays 36", kPlainApp, 36, kCopy, 0, 0, 36, 0, 1, 0, 0},
        {"no copy is not refused", kPlainApp, 1, 0, 0, 0, 1, 0, 1, 0, 0},
        {"application type 2 keeps an invalid file", 61, 1, kCopy, 0x100, 0, 1, 0, 0, 0, 0},
        {"bit 0x100 does not invalidate", kPlainApp, 1, kCopy, 0x100 | 0x10 | 0x200, 0, 1, 0, 1, 0, 0},
        {"a type without keys keeps its flag", kPlainApp, 33, kCopy, 0, 0, 33, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = allocation(c.appId, c.fileType);
        r.archCopyId = c.copy;
        r.flags = c.flags;
        r.isValid = c.isValid;
        const auto reply = allocate(r);
        ASSERT_EQ(reply.status, 0);
        EXPECT_EQ(reply.head.archGroupId, static_cast<uint64_t>(kPolicy));
        const uint64_t id = reply.head.archFileId;
        EXPECT_EQ(fileValue("fileType", id), c.storedType);
        EXPECT_EQ(fileValue("isValid", id), c.isValidAfter);
        EXPECT_EQ(fileValue("flags", id), c.fileFlags);
        EXPECT_EQ(fileValue("backupLevel", id), c.fileType == 33 ? 2 : 1);
        const std::string copyRow = " FROM archFileCopy WHERE archFileId = " + std::to_string(id) +
                                    " AND archCopyId = " + std::to_string(c.copy);
        EXPECT_EQ(catalog.scalar("SELECT encKeyType" + copyRow), c.encKeyType);
        EXPECT_EQ(catalog.scalar("SELECT flags" + copyRow), c.copyFlags);
        ZkCriticalSectionLock hold(&zk::keys::mapCsec);
        EXPECT_EQ(zk::keys::backupKeyMap.count({static_cast<int32_t>(id), static_cast<int32_t>(c.copy), 2}),
                  c.encKeyType ? 1u : 0u);
    }
}

TEST_F(AllocationTest, RefusalsAndFailures) {
    auto noPolicy = allocation(kPlainApp, 1);
    noPolicy.head.archGroupId = 1;
    EXPECT_EQ(allocate(noPolicy).status, 3);
    noPolicy.head.archGroupId = (uint64_t{1} << 32) | 10;  // too wide for its column: no policy, never policy 10
    EXPECT_EQ(allocate(noPolicy).status, 3);

    auto keyFails = allocation(kEncryptingApp, 1);
    injectNext(Point::Call, 2005, "archBackupEncryptionInfo");
    EXPECT_EQ(allocate(keyFails).status, 39);
    EXPECT_TRUE(log.contains("createBackupEncKey failed with return code [-1]."));

    auto busy = allocation(kPlainApp, 1);
    for (int i = 0; i < 4; ++i) injectNext(Point::Call, 1025, "archFileCreate");
    EXPECT_EQ(allocate(busy).status, 39);
    EXPECT_EQ(sleeps.size(), 3u);
    EXPECT_EQ(count("archFile"), 0);

    auto commitFails = allocation(kPlainApp, 1);
    injectNext(Point::Commit, 2005);
    const auto failed = allocate(commitFails);
    EXPECT_EQ(failed.status, 39);
    EXPECT_EQ(failed.head.archFileId, 1u);  // the procedure's answer comes back with the failure
    EXPECT_EQ(count("archFile"), 0);
    EXPECT_TRUE(log.contains("Error committing transaction: [2005, "));
}

// A dedup copy and a client whose keys need the user's pass-phrase.
TEST_F(AllocationTest, RefusedKeyIsAnsweredBeforeTheOperatorAndTheJobAreTold) {
    addClientWithKeys(7, 1, 0, "user phrase");
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (70, 7, 33)"), 0);
    setSubclientProperty(70, "Encryption", "1");
    addJob(kJob, 4, 0);
    size_t eventsAtReply = 99;
    net.setSink([&](uint64_t, uint64_t, const void*, size_t) { eventsAtReply = log.events().size(); });
    auto r = allocation(70, 1);
    r.archCopyId = kDedupCopy;
    EXPECT_EQ(allocate(r).status, 55);
    EXPECT_EQ(eventsAtReply, 0u);
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events()[0].messageId, 0x50000047);
    EXPECT_TRUE(log.contains("For a single instanced copy, encryption which requires passphrase for restore is "
                             "not supported."));
    EXPECT_EQ(catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 70"), 0x50000047);
    EXPECT_EQ(count("archFile"), 0);
}

}  // namespace
