// Archive file creation through the dispatcher: refusals, the data key and
// its cache, the flags the catalogue gets, lock time-outs retried, the
// catalogue's key for clients that keep theirs there, the hand-over to the
// media-management process, the volume exchange and the earlier versions.
#include <gtest/gtest.h>

#include <initializer_list>
#include <tuple>

#include "Db/Proc/RMSubmitExchangeVolumeByDDB.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/db/DBProcRegistry.h"
#include "service/archfilecreation/ArchFileCreation.h"
#include "tests/service/archfilecreation/CreationReplies.h"
#include "tests/service/archfilecreation/CreationTestKit.h"

namespace {

using namespace creationtest;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

// Version 110 is answered under 0x0D0001BE with 80 bytes; the two earlier requests share the
// answer 0x0D0000ED, which has 40.
constexpr uint64_t kCreate110 = 0x0D0001BD;
constexpr uint64_t kCreate100 = 0x0D000196;
constexpr uint64_t kCreateFirst = 0x0D0000EC;
// Bit 32, just above a 32-bit column. Or-ing it in keeps the low half of a real id, so an id cut
// down to 32 bits would hit an existing row instead of being refused.
constexpr uint64_t kHigh = uint64_t{1} << 32;

// Returns a copy taken under the map's lock. A missing entry comes back as a default one with an
// empty key, so callers cannot tell "no entry" from "an entry with an empty key". The quadrelId is
// fixed at 2, the one the tests' files use.
AMEncryptionKey_t cachedEntry(int archFileId, int copyId) {
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    auto it = amhx::keys::backupKeyMap.find(ArchFileCopyKey_t{archFileId, copyId, 2});
    return it == amhx::keys::backupKeyMap.end() ? AMEncryptionKey_t() : it->second;
}

ZkcBucket cachedKey(int archFileId, int copyId) { return cachedEntry(archFileId, copyId).key; }

TEST_F(CreationTest, RefusesAStoragePolicyOrCopyThatIsNotSet) {
    struct Case {
        uint64_t policy, copy;
        int64_t status;
        int event;
    };
    const Case cases[] = {
        {0, kCopy, 3, 0x50000107},
        {1, kCopy, 3, 0x50000107},
        {0, 0, 3, 0x50000107},  // the policy is checked first
        {kPolicy, 0, 9, 0x50000019},
        {kHigh | kPolicy, kCopy, 3, 0x50000107},  // ids too wide for their columns name no policy or copy
        {kPolicy, kHigh | kCopy, 9, 0x50000019},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("policy " + std::to_string(c.policy) + " copy " + std::to_string(c.copy));
        log.clear();
        auto r = request(kEncryptingApp);
        r.fields.head.archGroupId = c.policy;
        r.fields.archCopyId = c.copy;
        const SentReply reply = post(kCreate110, r);
        EXPECT_EQ(reply.code, 0x0D0001BEu);
        EXPECT_EQ(reply.bytes.size(), 80u);
        EXPECT_EQ(reply.as<ZKA_CreateArchiveFileResp110_t>(), refusal110(c.status));
        ASSERT_EQ(log.events().size(), 1u);
        EXPECT_EQ(log.events()[0].messageId, c.event);
        if (c.status == 3) {  // the five names of the subclient, the client's first
            ASSERT_EQ(log.events()[0].args.size(), 5u);
            EXPECT_EQ(log.events()[0].args[0].bytes, "client5");
            EXPECT_EQ(log.events()[0].args[4].bytes, "sc50");
        }
    }
    // Nor a subclient, job or deployment: never the file of the id's low half.
    for (const auto widen : std::initializer_list<void (*)(ArchiveFileCreationFields_t&)>{
             [](ArchiveFileCreationFields_t& f) { f.appId |= kHigh; },
             [](ArchiveFileCreationFields_t& f) { f.jobId |= static_cast<int64_t>(kHigh); },
             [](ArchiveFileCreationFields_t& f) { f.head.quadrelId |= kHigh; }}) {
        auto r = request(kPlainApp);
        // Only the high half of one id is changed, so the 39 comes from the width alone. The list
        // is typed as function pointers because each lambda has a type of its own.
        widen(r.fields);
        EXPECT_EQ(post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>().status, 39);
    }
    // Nor a stream's resource, which the volume exchange names.
    auto wideResource = request(kPlainApp);
    wideResource.rcId = kHigh | 5;
    wideResource.fields.flags = 0x8000;
    EXPECT_EQ(post(kCreate110, wideResource).as<ZKA_CreateArchiveFileResp110_t>().status, 39);
    EXPECT_EQ(count("archFile"), 0);
    // Policy 2 is a real one.
    auto r = request(kPlainApp);
    // The first id above the refused 0 and 1, so a policy check that refuses too much would show
    // here.
    r.fields.head.archGroupId = 2;
    EXPECT_EQ(post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>().status, 0);
}

TEST_F(CreationTest, EncryptedFileKeepsItsWrappedKeyAndCachesThePlainOne) {
    auto r = request(kEncryptingApp);
    const SentReply sent = post(kCreate110, r);
    ASSERT_EQ(sent.as<ZKA_CreateArchiveFileResp110_t>(), reply110({.archFileId = 1, .cTime = 1'700'000'000}));
    EXPECT_EQ(catalog.scalar("SELECT appId FROM archFile WHERE id = 1 AND name = 'af-stream-1'"), kEncryptingApp);
    EXPECT_EQ(catalog.scalar("SELECT encRSA FROM archFileCopy WHERE archFileId = 1 AND archCopyId = 100"), 2);
    EXPECT_EQ(catalog.scalar("SELECT encKeyType FROM archFileCopy WHERE archFileId = 1"), 5);  // AES 256
    // The plain key is taken from the cache to be compared with the stored one. Its 32 bytes are
    // the 256 bits of the key type checked above.
    const ZkcBucket plain = cachedKey(1, kCopy);
    ASSERT_EQ(plain.getSize(), 32u);
    sqlite3* db = catalog.open();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT encKey FROM archFileCopy WHERE archFileId = 1", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Copied into a string before the statement is finalised, since SQLite's text pointer is valid
    // only until then.
    const std::string stored = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // The stored text is unwrapped and then decrypted with the owner's private key. Getting the
    // cached key back proves that the catalogue and the cache hold the same key, one wrapped and
    // one plain.
    EXPECT_EQ(Zkc::decryptDataKey(Zkc::unWrapKey(stored), zk::test::ownerKeyPair().privateKey), plain);
    // Type 36 is made as type 7, which carries no key; the next id follows.
    auto noKey = request(kEncryptingApp, 36);
    EXPECT_EQ(post(kCreate110, noKey).as<ZKA_CreateArchiveFileResp110_t>(),
              reply110({.archFileId = 2, .cTime = 1'700'000'000}));
    EXPECT_EQ(catalog.scalar("SELECT fileType FROM archFile WHERE id = 2"), 7);
    EXPECT_EQ(catalog.scalar("SELECT encKeyType FROM archFileCopy WHERE archFileId = 2"), 0);
    EXPECT_TRUE(cachedKey(2, kCopy).empty());
    // The next id follows the largest one, whatever the gaps below it.
    ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId) VALUES (9, 2)"), 0);
    // Ids 3 to 8 are free, yet the answer is 9 + 1 = 10.
    EXPECT_EQ(post(kCreate110, noKey).as<ZKA_CreateArchiveFileResp110_t>().head.archFileId, 10u);
}

// What the key step makes of the request and the key service's answer.
TEST_F(CreationTest, KeyServiceAnswersAndTheValidFlag) {
    addClientWithKeys(7, 1, 0, "user phrase");  // restore needs the user's pass-phrase: no dedup copy for it
    addClient(7, 0, 14);
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (70, 7, 33)"), 0);
    setSubclientProperty(70, "Encryption", "1");
    addCopy(kLongKeyCopy);
    encryptCopy(kLongKeyCopy, 3, kLongKeyBits);
    struct Case {
        const char* what;
        int appId;
        uint64_t copy, flags, isValid;
        bool failKeyRead;
        int64_t status;
        // Neither this nor isValidAfter is read for a refused case; the loop goes on to the next
        // case before that.
        int encRSA;
        long long isValidAfter;
    };
    // Key and valid flag are decided apart. Bit 0x8 skips the key, so encRSA is 0 where the same
    // subclient otherwise gets 2. The cases with 0x1000 or 0x100 end invalid although they request
    // 1. Without those bits kEncryptingApp keeps the requested 0 when it gets a key, but ends with
    // 1 when 0x8 skips it.
    const Case cases[] = {
        {"a key wrapped for the copy; type 3 keeps the requested flag", kEncryptingApp, kCopy, 0, 0, false, 0, 2, 0},
        {"no key asked for: application type 0 gets 1", kEncryptingApp, kCopy, 0x8, 0, false, 0, 0, 1},
        {"no key asked for, invalid on request", kEncryptingApp, kCopy, 0x8 | 0x1000, 1, false, 0, 0, 0},
        {"a subclient that does not encrypt; type 4 gets 1", kPlainApp, kCopy, 0, 0, false, 0, 0, 1},
        {"invalid on request", kPlainApp, kCopy, 0x100, 1, false, 0, 0, 0},
        {"bit 0x1 alone neither skips the key nor makes the file invalid", kEncryptingApp, kCopy, 0x1, 1, false, 0, 2,
         1},
        {"refused for a dedup copy", 70, kDedupCopy, 0, 0, false, 55, 0, -1},
        {"the key service fails", kEncryptingApp, kCopy, 0, 0, true, 39, 0, -1},
        {"a stored key longer than the creating procedure takes", kEncryptingApp, kLongKeyCopy, 0, 0, false, 39, 0,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = request(c.appId);
        r.fields.archCopyId = c.copy;
        r.fields.flags = c.flags;
        r.fields.isValid = c.isValid;
        if (c.failKeyRead) injectNext(Point::Call, 2005, "archBackupEncryptionInfo");
        // Files pile up across the cases, so a refusal is checked against the count taken just
        // before it.
        const long long before = count("archFile");
        const auto reply = post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>();
        ASSERT_EQ(reply.status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(count("archFile"), before);
            EXPECT_EQ(reply.head.quadrelId, 0u);
            continue;
        }
        const std::string where = " WHERE archFileId = " + std::to_string(reply.head.archFileId);
        EXPECT_EQ(catalog.scalar("SELECT encRSA FROM archFileCopy" + where), c.encRSA);
        EXPECT_EQ(catalog.scalar("SELECT isValid FROM archFile WHERE id = " + std::to_string(reply.head.archFileId)),
                  c.isValidAfter);
        // A key must be cached exactly when one was stored. The successful cases all use kCopy, so
        // it can stand here instead of c.copy.
        EXPECT_EQ(cachedKey(static_cast<int>(reply.head.archFileId), kCopy).empty(), c.encRSA == 0);
    }
}

// A key under the client's public key opens only with its user's pass-phrase,
// which no backup has: with sharing on, every file of such a client is still
// made, each with a key of its own that the client's private key opens.
TEST_F(CreationTest, ClientWrappedKeysAreNotSharedSoEveryBackupGoesOn) {
    addClientWithKeys(7, 1, 0, "user phrase");
    addClient(7, 0, 14);
    // With sharing off, two files with different keys would prove nothing, so the setting is
    // turned on first.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (70, 7, 33);"
                           "INSERT INTO MMConfigs (name, value) VALUES "
                           "('MMCONFIG_ENABLE_ENCRYPTION_SHARING_BASED_ON_CLIENT', 1)"),
              0);
    setSubclientProperty(70, "Encryption", "1");
    setSubclientProperty(70, "Encryption Type", "3");
    setSubclientProperty(70, "Encryption Key Length", "256");
    std::vector<ZkcBucket> keys;
    for (int file = 1; file <= 2; ++file) {
        SCOPED_TRACE(file);
        auto r = request(70);
        r.fields.clientId = 7;
        ASSERT_EQ(post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>().status, 0);
        const std::string where = " FROM archFileCopy WHERE archFileId = " + std::to_string(file);
        EXPECT_EQ(catalog.scalar("SELECT encRSA" + where), kEncRSAClient);
        // Key id 0 here and an empty ArchEncKeys at the end show that the key is not recorded for
        // later files to use.
        EXPECT_EQ(catalog.scalar("SELECT encKeyId" + where), 0);
        keys.push_back(cachedKey(file, kCopy));
        EXPECT_EQ(Zkc::decryptDataKey(Zkc::unWrapKey(catalog.text("SELECT encKey" + where)),
                                      zk::test::clientKeyPair().privateKey),
                  keys.back());
    }
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(count("ArchEncKeys"), 0);
}

// Flags, level and the procedure's inputs as the stored rows show them.
TEST_F(CreationTest, RequestBitsReachTheArchiveFileAndItsCopy) {
    struct Case {
        const char* what;
        int appId;
        uint64_t flags, copyFlags, fileType, level;
        long long fileFlags, copyRowFlags, storedLevel;
    };
    // The first and third cases show the file bits of release 14: 0x10 | 0x8 is stored as 0x8 |
    // 0x2 and 0x8 alone as 0x2, so the stored 0x8 comes from request bit 0x10. In the third, copy
    // flags 0x10 | 0x4000 become 0x4014: bit 0x10 is kept and sets 0x4 as well. Levels 0x8000 and
    // 64 are stored as 1, level 2 as 2, and 1024 on an index file as 2.
    const Case cases[] = {
        {"release 14: request 0x10 marks the file", kEncryptingApp, 0x10 | 0x8, 0, 1, 0x8000, 0x8 | 0x2, 0, 1},
        {"release 13: request 0x10 marks the copy", kPlainApp, 0x10, 0x10, 1, 2, 0, 0x14, 2},
        {"release 14: copy flag 0x10", kEncryptingApp, 0x8, 0x10 | 0x4000, 1, 64, 0x2, 0x4014, 1},
        {"index files are level 2", kPlainApp, 0x200000 | 0x1, 0, 33, 1024, 0x200000, 0x1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = request(c.appId, c.fileType);
        r.fields.flags = c.flags;
        r.fields.copyFlags = c.copyFlags;
        r.fields.backupLevel = c.level;
        const auto reply = post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>();
        ASSERT_EQ(reply.status, 0);
        const std::string id = std::to_string(reply.head.archFileId);
        EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = " + id), c.fileFlags);
        EXPECT_EQ(catalog.scalar("SELECT flags FROM archFileCopy WHERE archFileId = " + id), c.copyRowFlags);
        EXPECT_EQ(catalog.scalar("SELECT backupLevel FROM archFile WHERE id = " + id), c.storedLevel);
    }
    // A client row that cannot be read.
    auto r = request(kPlainApp);
    // Client 6 is the one behind kPlainApp. This comes after the loop because the cases above need
    // its row.
    ASSERT_EQ(catalog.exec("DELETE FROM APP_Client WHERE id = 6"), 0);
    EXPECT_EQ(post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>().status, 18);
}

TEST_F(CreationTest, LockTimeoutsAreRetriedWithPausesOnlyBetweenAttempts) {
    struct Case {
        const char* what;
        const char* bound;  // nullptr: the default 3
        // Codes given to successive attempts, one each; an attempt beyond the end of the list goes
        // through.
        std::vector<int> failures;
        int64_t status;
        size_t pauses;
    };
    // With the default bound of 3 there is a first attempt and up to three retries. Three failures
    // let the fourth attempt succeed after 3 pauses; four use up the bound, also after 3, since no
    // pause follows the last attempt. A bound of 0 means one attempt and no pause. Codes 1025,
    // 1011, 1000 and 1012 count as lock time-outs, 2005 does not.
    const Case cases[] = {
        {"three time-outs, the fourth attempt succeeds", nullptr, {1025, 1011, 1000}, 0, 3},
        {"four time-outs spend the default bound", nullptr, {1025, 1025, 1012, 1025}, 39, 3},
        {"a bound of 0 allows no retry", "0", {1025}, 39, 0},
        {"another error is not retried", nullptr, {2005}, 39, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bound) zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", c.bound);
        else zk::settings::erase("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES");
        for (int code : c.failures) injectNext(Point::Call, code, "archFileCreate");
        sleeps.clear();
        const long long before = count("archFile");
        auto r = request(kPlainApp);
        const auto reply = post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>();
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(count("archFile"), before + (c.status == 0 ? 1 : 0));
        // Each pause is 10,000 + 7000 % 5000 = 12,000, the same for every retry: the wait does not
        // grow.
        EXPECT_EQ(sleeps, std::vector<uint64_t>(c.pauses, 10'000 + 7000 % 5000));
        // Drops any failure that a case queued but did not reach, so that it cannot hit the next
        // case's first call.
        zk::db::faults::clearAll();
    }
    EXPECT_TRUE(log.contains("A lock request timeout when creating a new archive file for job [70]. retryCount [3]"));
}

// A client that keeps its keys in the catalogue gets the catalogue's key,
// which is the key just made: it is not opened again, so a key under the
// client's own RSA key (whose private key needs its user's pass-phrase) or
// under a copy key that cannot be unlocked now still backs up.
TEST_F(CreationTest, ClientsKeepingKeysInTheCatalogueGetTheCataloguesKey) {
    addClientWithKeys(7, 1, 0, "user phrase");
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (70, 7, 33)"), 0);
    setSubclientProperty(70, "Encryption", "1");
    setSubclientProperty(70, "Encryption Type", "3");
    setSubclientProperty(70, "Encryption Key Length", "256");
    struct Case {
        const char* what;
        int clientId, appId, clientStatus, encRSA;
        long long fileFlags;
        bool copyKeyLost;
        // The pair whose private key must open the stored key. It comes from the test and not from
        // the catalogue, so the check also works where the copy's key cannot be unlocked.
        const zk::test::TestKeyPair& owner;
    };
    // Client status 0x10000000 is expected to put 0x208000 on the file, while 0x200000 leaves both
    // of those bits clear; either way the key is cached.
    const Case cases[] = {
        {"under the copy's key", 5, kEncryptingApp, 0x10000000, kEncRSACopy, 0x208000, false, zk::test::ownerKeyPair()},
        {"under the client's key", 7, 70, 0x200000, kEncRSAClient, 0, false, zk::test::clientKeyPair()},
        {"under a copy key that cannot be unlocked now", 5, kEncryptingApp, 0x200000, kEncRSACopy, 0, true,
         zk::test::ownerKeyPair()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addClient(c.clientId, c.clientStatus, 14);
        if (c.copyKeyLost) {
            // Both steps are needed: with the master key id changed alone, a private key unlocked
            // earlier could still be in the map and be used. The lock ends with this block, before
            // the request is posted.
            ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET MasterKeyId = 'gone' WHERE CopyId = 100"), 0);
            ZkCriticalSectionLock hold(&amhx::keys::copyMapCsec);
            amhx::keys::copyPriKeyMap.clear();
        }
        auto r = request(c.appId);
        r.fields.clientId = static_cast<uint64_t>(c.clientId);
        const auto reply = post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>();
        ASSERT_EQ(reply.status, 0);
        const int file = static_cast<int>(reply.head.archFileId);
        // Masked, so only these two bits are compared and others on the file are ignored.
        EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = " + std::to_string(file)) & 0x208000,
                  c.fileFlags);
        const std::string where = " FROM archFileCopy WHERE archFileId = " + std::to_string(file);
        EXPECT_EQ(catalog.scalar("SELECT encRSA" + where), c.encRSA);
        const ZkcBucket cached = cachedKey(file, kCopy);
        EXPECT_EQ(cached.getSize(), 32u);
        // If the two keys differed, data encrypted with the cached key could not be read back with
        // the stored one.
        EXPECT_EQ(Zkc::decryptDataKey(Zkc::unWrapKey(catalog.text("SELECT encKey" + where)), c.owner.privateKey),
                  cached);
    }
}

// Such a client's key is cached with the cipher and length of the catalogue's
// key type: a cipher whose key type has one length whatever the copy asks
// shows which the cache got.
TEST_F(CreationTest, ClientsKeepingKeysInTheCatalogueCacheTheCataloguesKeyType) {
    // Cipher 1 is asked for with 256 bits, while the catalogue's key type for it has 128; that
    // difference is what the cases look for.
    encryptCopy(kCopy, 1, 256);
    struct Case {
        int clientStatus, cachedKeyLen;
    };
    // The first two statuses are clients that keep their keys in the catalogue, so the cache gets
    // 128. With 0x1 or 0 it keeps the 256 the copy asks for.
    for (const Case& c : {Case{0x10000000, 128}, Case{0x200000, 128}, Case{0x1, 256}, Case{0, 256}}) {
        SCOPED_TRACE(c.clientStatus);
        addClient(5, c.clientStatus, 14);
        auto r = request(kEncryptingApp);
        const auto reply = post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>();
        ASSERT_EQ(reply.status, 0);
        const auto file = amhx::column32(reply.head.archFileId);
        ASSERT_TRUE(file);
        const AMEncryptionKey_t cached = cachedEntry(*file, kCopy);
        EXPECT_EQ(cached.encType, 1);
        EXPECT_EQ(cached.keyLen, c.cachedKeyLen);
        // The key itself has 32 bytes in all four cases; only the recorded length differs.
        EXPECT_EQ(cached.key.getSize(), 32u);
    }
}

// A key text longer than the creating procedure takes is refused, not cut.
TEST_F(CreationTest, KeyTextLongerThanTheProcedureTakesIsRefused) {
    struct Case {
        size_t keyBytes, textChars;
        bool made;
    };
    // Both sizes fit two characters a byte plus 32: 2 * 488 + 32 = 1008 and 2 * 496 + 32 = 1024.
    // The limit is 1023, so the second is over by a single character.
    for (const Case& c : {Case{488, 1008, true}, Case{496, 1024, false}}) {
        SCOPED_TRACE(c.keyBytes);
        std::string text;
        EXPECT_EQ(amhx::archfilecreation::creationKeyText(hx, "T", kJob, ZkcBucket(c.keyBytes), text), c.made);
        // Checked for the refused key too: its text is still there with all 1024 characters, so
        // nothing was cut to fit.
        EXPECT_EQ(text.size(), c.textChars);
    }
    EXPECT_TRUE(log.contains("Error: The key text of [1024] characters does not fit its column of [1023]."));
}

TEST_F(CreationTest, ClientDaemonHandsOverKeysTheCatalogueDoesNotKeep) {
    // The name belongs to the whole process, so it is saved here and put back after the loop for
    // the tests that follow.
    const std::string process = EvDebug::getProcessName();
    struct Case {
        const char* what;
        const char* process;
        int appId;
        uint64_t fileType;
        size_t handOvers;
    };
    // Apart from the spelling of the process name, each later case changes one condition of the
    // first: the subclient, the file type or the process. Each change alone is enough to stop the
    // hand-over.
    const Case cases[] = {
        {"a file without encryption in the client daemon", "ZKD", kPlainApp, 1, 1},
        {"a key the catalogue keeps", "zkd", kEncryptingApp, 1, 0},
        {"a type without keys", "zkd", kPlainApp, 7, 0},
        {"another process", "RuderAdurare", kPlainApp, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zk::clients::resetArMgrClient();
        EvDebug::setProcessName(c.process);
        auto r = request(c.appId, c.fileType);
        EXPECT_EQ(post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>().status, 0);  // the hand-over never fails it
        const auto exchanges = zk::clients::arMgrClientRecord().exchanges;
        ASSERT_EQ(exchanges.size(), c.handOvers);
        if (c.handOvers == 0) continue;
        EXPECT_EQ(exchanges[0].operation, kExchangeRememberBackupKey);
        EXPECT_EQ(exchanges[0].field3, 4);
        EXPECT_EQ(exchanges[0].archCopyId, kCopy);
        EXPECT_EQ(exchanges[0].quadrelId, 2);
        // The (here empty) key in its stored form, as a key column holds it.
        EXPECT_EQ(exchanges[0].encKey, Zkc::wrapKeyToHex(Zkc::unWrapKey(exchanges[0].encKey), false));
    }
    EvDebug::setProcessName(process.c_str());
    zk::clients::resetArMgrClient();
    EXPECT_TRUE(log.contains("Unable to exchange key info with RuderAdurare."));
}

// Set by each case and handed out by exchangeAnswer, which is a plain function and so cannot
// capture the test's locals.
zk::db::DBRowValues g_exchangeRow;
// Answers the call with that one row and reports success, since the resource manager's own error
// travels inside the row. The columns are the error code, whether a volume was exchanged, and the
// job whose resource usage is then logged.
int exchangeAnswer(zk::db::ProcCall& call) {
    call.yield(g_exchangeRow);
    return 0;
}

TEST_F(CreationTest, VolumeExchangeOfADedupStreamBeforeTheCreation) {
    using zk::db::DBValue;
    // The replacement outlives this test unless undone, so the original is kept and put back after
    // the loop.
    zk::db::ProcBody original = zk::db::replaceProcedure("RMSubmitExchangeVolumeByDDB", &exchangeAnswer);
    struct Case {
        const char* what;
        uint64_t flags;
        zk::db::DBRowValues row;
        bool failCall;
        ZKA_CreateArchiveFileResp110_t reply;
    };
    // The files made are 1, 2 and 3, so the two refusals in between took no id. The resource
    // manager's 12 is answered as status 39, but a procedure that cannot run as 2. The last case
    // has a row that says exchanged, yet the reply's flags stay clear because 0x8000 was not sent.
    const Case cases[] = {
        {"exchanged", 0x8000, {DBValue(0LL), DBValue(1LL), DBValue(71LL)}, false,
         reply110({.archFileId = 1, .cTime = 1'700'000'000, .flags = 0x1})},  // volume exchanged
        {"nothing to exchange", 0x8000, {DBValue(0LL), DBValue(0LL), DBValue(70LL)}, false,
         reply110({.archFileId = 2, .cTime = 1'700'000'000})},
        {"the resource manager's error", 0x8000, {DBValue(12LL), DBValue(0LL), DBValue(70LL)}, false, refusal110(39)},
        {"the procedure cannot run", 0x8000, {}, true, refusal110(2)},
        {"not asked for", 0x1, {DBValue(0LL), DBValue(1LL), DBValue(71LL)}, false,
         reply110({.archFileId = 3, .cTime = 1'700'000'000})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_exchangeRow = c.row;
        if (c.failCall) injectNext(Point::Call, 2005, "RMSubmitExchangeVolumeByDDB");
        auto r = request(kPlainApp);
        r.fields.flags = c.flags;
        EXPECT_EQ(post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>(), c.reply);
    }
    zk::db::replaceProcedure("RMSubmitExchangeVolumeByDDB", original);
    EXPECT_EQ(count("archFile"), 3);
    // 71 is the job named in the first case's row, not the requesting job 70.
    EXPECT_TRUE(log.contains("Resource usage of job [71]"));
}

// The catalogue keeps no volumes by dedup database: its own procedure never
// exchanges, so an asked exchange leaves the reply's flags and every job's
// resource usage alone.
TEST_F(CreationTest, TheCataloguesExchangeProcedureExchangesNothing) {
    RMSubmitExchangeVolumeByDDB proc(nullptr);
    proc.setValues(kJob, 7, kPlainApp, "");
    ASSERT_EQ(getOneRow(&proc, false, -1, 0), 0);
    const RMSubmitExchangeVolumeByDDB_t& row = *proc.getDataPtr();
    EXPECT_EQ(std::tuple(row.o_errorCode, row.o_exchanged, row.o_jobId), std::tuple(0, 0, kJob));

    auto r = request(kPlainApp);
    r.fields.flags = 0x8000;
    EXPECT_EQ(post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>(),
              reply110({.archFileId = 1, .cTime = 1'700'000'000}));
    EXPECT_FALSE(log.contains("Resource usage of job"));
}

TEST_F(CreationTest, InProcessFormFillsTheResultAndSendsNothing) {
    ArchiveManagerHX inProcess(nullptr);
    auto r = request(kPlainApp);
    r.fields.flags = 0x8000;  // no volume exchange in-process
    ZKA_CreateArchiveFileResp110_t result;
    // A value left from before: the comparison below fails unless the call resets it.
    result.flags = 5;
    ASSERT_EQ(inProcess.createArchFile(&r, result), 0);
    EXPECT_EQ(result, reply110({.archFileId = 1, .cTime = 1'700'000'000}));

    auto refused = request(kPlainApp);
    refused.fields.archCopyId = 0;
    // Here the return value and the reply's status are the same code. They part further down,
    // where a lock time-out returns 1025 beside status 39.
    EXPECT_EQ(inProcess.createArchFile(&refused, result), 9);
    EXPECT_EQ(result, refusal110(9));
    auto wideResource = request(kPlainApp);
    // The width of rcId is checked here too, although no exchange would use it in-process.
    wideResource.rcId = kHigh | 5;
    EXPECT_EQ(inProcess.createArchFile(&wideResource, result), 39);
    EXPECT_EQ(result, refusal110(39));

    zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", "0");
    injectNext(Point::Call, 1025, "archFileCreate");
    auto busy = request(kPlainApp);
    EXPECT_EQ(inProcess.createArchFile(&busy, result), 1025);  // the last database code
    // The procedure gave no answer, so the result has a cTime but no file id.
    EXPECT_EQ(result, reply110({.cTime = 1'700'000'000, .status = 39}));

    injectNext(Point::Commit, 2005);
    auto commitFails = request(kPlainApp);
    EXPECT_EQ(inProcess.createArchFile(&commitFails, result), 39);
    // The procedure's answer comes back with the failure.
    EXPECT_EQ(result, reply110({.archFileId = 2, .cTime = 1'700'000'000, .status = 39}));
    // File 2 did not survive the failed commit; only file 1 is left.
    EXPECT_EQ(count("archFile"), 1);
    // The outcomes above, failures included, reached the caller through the return value and the
    // result alone.
    EXPECT_TRUE(net.replies().empty());
}

TEST_F(CreationTest, EarlierVersionsAnswerWithoutSizes) {
    // Set apart from the cTime of 1,700,000,000 sent with version 100, so the replies show which
    // source each version uses: the request's own time or the clock.
    zk::seams::setWallClock([] { return 1'800'000'000LL; });
    auto r = request(kPlainApp);
    ZKA_CreateArchiveFileReq100_t v100;
    v100.fields = r.fields;
    v100.fields.flags = 0x8000 | 0x200000;  // neither exchanges nor marks the file in version 100
    v100.fields.copyFlags = 0x4000;
    v100.cTime = 1'700'000'000;
    const SentReply sent = post(kCreate100, v100);
    EXPECT_EQ(sent.code, 0x0D0000EDu);
    EXPECT_EQ(sent.bytes.size(), 40u);
    EXPECT_EQ(sent.as<ZKA_CreateArchiveFileResp_t>(), reply100(1, 1'700'000'000));
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFile WHERE id = 1"), 0);
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFileCopy WHERE archFileId = 1"), 0);

    ZKA_CreateArchiveFileReq_t first;
    first.fields = r.fields;
    const SentReply firstSent = post(kCreateFirst, first);
    EXPECT_EQ(firstSent.code, 0x0D0000EDu);
    EXPECT_EQ(firstSent.as<ZKA_CreateArchiveFileResp_t>(), reply100(2, 1'800'000'000));  // always the current time

    // A refused target answers its status alone; a failed commit the
    // procedure's answer beside its status.
    ZKA_CreateArchiveFileReq100_t noCopy = v100;
    noCopy.fields.archCopyId = 0;
    // Only the status is set, so the other members must arrive as they are in a fresh reply.
    ZKA_CreateArchiveFileResp_t refused;
    refused.status = 9;
    EXPECT_EQ(post(kCreate100, noCopy).as<ZKA_CreateArchiveFileResp_t>(), refused);
    injectNext(Point::Commit, 2005);
    // Id 3 was picked before the commit failed; the count of 2 below shows that it was not kept.
    EXPECT_EQ(post(kCreate100, v100).as<ZKA_CreateArchiveFileResp_t>(), reply100(3, 1'700'000'000, 39));
    EXPECT_TRUE(log.contains("Error committing transaction for job [70]: [2005, "));
    EXPECT_EQ(count("archFile"), 2);
}

}  // namespace
