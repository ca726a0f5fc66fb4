// The shared key store through AMEncryption: the first key saved for a client
// and copy stays its key, the save's failures write nothing and release the
// insert lock, and updates take over the entry's id.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "platform/files/FXFile.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"
#include "platform/sync/ZkNamedMutex.h"
#include "tests/keys/KeysTestKit.h"
#include "tests/platform/NamedMutexTestKit.h"

namespace {

ZkcBucket bytes(unsigned char fill, size_t size = 32) {
    ZkcBucket key(size);
    for (size_t i = 0; i < size; ++i) key.getData()[i] = fill;
    return key;
}

struct Saved {
    bool ok;
    int encKeyType, encRSA, encKeyId;
    ZkcBucket key;
};

class SharedKeys : public zk::test::KeysTest {
protected:
    Saved save(const ZkcBucket& key, int encRSA, int clientId = 5, int archFileId = 0, DBtran* tran = nullptr) {
        Saved out{false, 0, encRSA, 0, key};
        out.ok = enc.saveEncKeyByClientAndCopy(7, 2, 100, clientId, archFileId, 3, 256, out.encKeyType, out.encRSA,
                                               out.key, out.encKeyId, tran);
        return out;
    }
    long long entries() { return catalog.scalar("SELECT count(*) FROM ArchEncKeys"); }

    AMEncryption enc;
};

TEST_F(SharedKeys, FirstSavedKeyStaysTheIdentitysKey) {
    const Saved first = save(bytes(1), 2);
    ASSERT_TRUE(first.ok);
    EXPECT_GT(first.encKeyId, 0);
    EXPECT_EQ(first.encKeyType, 5);  // AES 256
    const Saved second = save(bytes(2), 16);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.encKeyId, first.encKeyId);
    EXPECT_EQ(second.encRSA, 2);
    EXPECT_TRUE(second.key == bytes(1));
    EXPECT_EQ(entries(), 1);

    const Saved ownFile = save(bytes(3), 0, 0, 44);  // an archive file's own key is another identity
    ASSERT_TRUE(ownFile.ok);
    EXPECT_NE(ownFile.encKeyId, first.encKeyId);

    int type = 0, rsa = -1, id = 0;
    ZkcBucket key;
    ASSERT_TRUE(enc.getEncKeyByClientAndCopy(7, 2, 100, 0, 44, 3, 256, type, rsa, key, id, nullptr));
    EXPECT_EQ(id, ownFile.encKeyId);
    EXPECT_EQ(rsa, 0);
    EXPECT_TRUE(key == bytes(3));
    // No entry: id 0, the rest untouched. Each identity differs from an entry's in one part.
    const struct {
        int quadrelId, copyId, clientId, archFileId;
    } noEntry[] = {{2, 101, 5, 0}, {3, 100, 5, 0}, {2, 100, 5, 44}, {2, 100, 0, 45}};
    for (const auto& identity : noEntry) {
        id = 9;
        ASSERT_TRUE(enc.getEncKeyByClientAndCopy(7, identity.quadrelId, identity.copyId, identity.clientId,
                                                 identity.archFileId, 3, 256, type, rsa, key, id, nullptr));
        EXPECT_EQ(id, 0) << identity.quadrelId << "/" << identity.copyId << "/" << identity.clientId;
        EXPECT_EQ(rsa, 0);
        EXPECT_TRUE(key == bytes(3));
    }

    int keyed = 4;  // a key that has its entry already needs no work
    int unusedType = 0, unusedRSA = 0;
    ZkcBucket unusedKey = bytes(8);
    EXPECT_TRUE(enc.saveEncKeyByClientAndCopy(7, 2, 100, 6, 0, 3, 256, unusedType, unusedRSA, unusedKey, keyed,
                                              nullptr));
    EXPECT_EQ(entries(), 2);
}

// Each identity after the first differs from the first in one part only, the first's
// part the lower: a save or update that named the entry by fewer parts would hand
// back the first entry's id, and the backup would be written under its key.
TEST_F(SharedKeys, EachSaveAndUpdateHandsBackTheIdOfItsOwnIdentity) {
    const struct {
        int quadrelId, copyId, clientId, archFileId;
    } identities[] = {{2, 100, 5, 0}, {3, 100, 5, 0}, {2, 101, 5, 0}, {2, 100, 6, 0}, {2, 100, 5, 44}};
    auto identityOf = [this](int encKeyId) {
        return catalog.text("SELECT quadrelId || '/' || archCopyId || '/' || clientId || '/' || archFileId"
                            " FROM ArchEncKeys WHERE encKeyId = " + std::to_string(encKeyId));
    };
    for (const auto& i : identities) {
        const std::string identity = std::to_string(i.quadrelId) + "/" + std::to_string(i.copyId) + "/" +
                                     std::to_string(i.clientId) + "/" + std::to_string(i.archFileId);
        SCOPED_TRACE(identity);
        int type = 0, rsa = 2, saved = 0;
        ZkcBucket key = bytes(1);
        ASSERT_TRUE(enc.saveEncKeyByClientAndCopy(7, i.quadrelId, i.copyId, i.clientId, i.archFileId, 3, 256, type,
                                                  rsa, key, saved, nullptr));
        EXPECT_EQ(identityOf(saved), identity);
        int updated = 0;
        ASSERT_TRUE(enc.updateEncKeyByClientAndCopy(7, i.quadrelId, i.copyId, i.clientId, i.archFileId, 0, 3, 256,
                                                    type, rsa, key, updated, nullptr));
        EXPECT_EQ(updated, saved);
    }
    EXPECT_EQ(entries(), 5);
}

TEST_F(SharedKeys, AKeyTextThatFillsItsColumnExactlyIsSaved) {
    const ZkcBucket widest = bytes(1, 496);
    ASSERT_EQ(Zkc::wrapKeyToHex(widest, false).size(), 1024u);
    EXPECT_TRUE(save(widest, 0).ok);
    EXPECT_EQ(entries(), 1);
}

TEST_F(SharedKeys, FailedSavesWriteNothingAndReleaseTheLock) {
    EXPECT_FALSE(save(ZkcBucket(), 0).ok);  // an empty key would become every later backup's key
    EXPECT_FALSE(save(bytes(1, 600), 0).ok);  // its text would not fit the column
    for (const auto point : {zk::db::faults::Point::Start, zk::db::faults::Point::Commit}) {
        zk::db::faults::injectNext(point, 1025);
        EXPECT_FALSE(save(bytes(1), 0).ok);
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "ArchSaveEncKeyByClientAndCopy");
    EXPECT_FALSE(save(bytes(1), 0).ok);
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "ArchGetEncKeyByClientAndCopy");
    EXPECT_FALSE(save(bytes(1), 0).ok);
    EXPECT_TRUE(log.contains("Error: Failed to get encrypiton info for copyId [100] clientId [5], ErrorCode[2019]."));
    EXPECT_TRUE(log.contains("Failed to save encryption key info for quadrelId[2] copyId[100] clientId[5] "
                             "archFileId[0]."));
    {  // a run folder that is a plain file: no insert lock
        const std::string notAFolder = catalog.folder() + "/run-file";
        ASSERT_EQ(FXFile::WritePrivate(notAFolder, "x").error, 0);
        zk::settings::set("Platform", "RUN_DIR", notAFolder);
        const bool saved = save(bytes(1), 0).ok;
        zk::settings::erase("Platform", "RUN_DIR");
        EXPECT_FALSE(saved);
    }
    {
        DBtran tran;  // the caller's transaction is the caller's to end
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_TRUE(save(bytes(1), 0, 5, 0, &tran).ok);
        tran.rollbackTran();
    }
    EXPECT_EQ(entries(), 0);
    {
        zk::test::PrivateRunFolder runFolder;  // other tests of this program save keys at the same time
        std::atomic<uint64_t> now{0};
        zk::seams::setMonotonicMicros([&] { return now.load(); });
        zk::seams::setSleeper([&](uint64_t ms) { now += ms * 1000; });
        ZkNamedMutex other("ArchEncKeysInsert");
        ASSERT_TRUE(other.lock(0));
        EXPECT_FALSE(save(bytes(1), 0).ok);
        EXPECT_EQ(now.load(), 60'000'000u);  // a minute's wait, no more
        EXPECT_TRUE(log.contains("Failed to lock table ArchEncKeys"));
        other.unlock();
        zk::seams::resetAll();
    }
    EXPECT_EQ(entries(), 0);
    EXPECT_TRUE(save(bytes(1), 0).ok);
    EXPECT_EQ(entries(), 1);
    // The identity's stored text is no key: nothing is handed back or added.
    ASSERT_EQ(catalog.exec("UPDATE ArchEncKeys SET encKey = 'not a key'"), 0);
    const Saved broken = save(bytes(2), 0);
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.encKeyId, 0);
    EXPECT_TRUE(broken.key == bytes(2));
    EXPECT_TRUE(log.contains("is not a key."));
    EXPECT_EQ(entries(), 1);
}

// A look-up that misses the entry another save just made: the insert meets it and the save hands it back.
zk::db::ProcBody realLookUp = nullptr;
int lookUpMissesOnce(zk::db::ProcCall& call) {
    static int calls = 0;
    if (calls++ == 0) {
        call.yield({0LL, 0LL, std::string(), 0LL, 0LL});
        return 0;
    }
    return realLookUp(call);
}

int lookUpMisses(zk::db::ProcCall& call) {
    call.yield({0LL, 0LL, std::string(), 0LL, 0LL});
    return 0;
}

TEST_F(SharedKeys, SaveThatLosesTheRaceTakesTheWinnersKey) {
    const Saved winner = save(bytes(1), 2);
    ASSERT_TRUE(winner.ok);
    realLookUp = zk::db::replaceProcedure("ArchGetEncKeyByClientAndCopy", &lookUpMissesOnce);
    const Saved loser = save(bytes(2), 1);
    zk::db::replaceProcedure("ArchGetEncKeyByClientAndCopy", realLookUp);
    ASSERT_TRUE(loser.ok);
    EXPECT_EQ(loser.encKeyId, winner.encKeyId);
    EXPECT_EQ(loser.encRSA, 2);
    EXPECT_TRUE(loser.key == bytes(1));
    EXPECT_EQ(entries(), 1);
    // The winner's entry not found even after the insert met it: the save fails.
    realLookUp = zk::db::replaceProcedure("ArchGetEncKeyByClientAndCopy", &lookUpMisses);
    const Saved lost = save(bytes(3), 1);
    zk::db::replaceProcedure("ArchGetEncKeyByClientAndCopy", realLookUp);
    EXPECT_FALSE(lost.ok);
    EXPECT_EQ(lost.encKeyId, 0);
    EXPECT_EQ(entries(), 1);
}

TEST_F(SharedKeys, UpdateStoresTheNewFormUnderTheEntrysId) {
    const Saved first = save(bytes(1), 2);
    ASSERT_TRUE(first.ok);
    int type = 0, rsa = 4, id = 0;
    ZkcBucket key = bytes(9);
    ASSERT_TRUE(enc.updateEncKeyByClientAndCopy(7, 2, 100, 5, 0, 0, 3, 128, type, rsa, key, id, nullptr));
    EXPECT_EQ(id, first.encKeyId);
    EXPECT_EQ(type, 4);
    const std::string entry = " FROM ArchEncKeys WHERE encKeyId = " + std::to_string(id);
    EXPECT_EQ(catalog.scalar("SELECT encRSA" + entry), 4);
    EXPECT_EQ(catalog.scalar("SELECT encKeyType" + entry), 4);
    EXPECT_TRUE(Zkc::unWrapKey(catalog.text("SELECT encKey" + entry)) == bytes(9));
    id = 0;  // a copy of its own gets an entry of its own
    ASSERT_TRUE(enc.updateEncKeyByClientAndCopy(7, 2, 101, 5, 0, 0, 3, 128, type, rsa, key, id, nullptr));
    EXPECT_GT(id, first.encKeyId);
    type = 0;  // a pair without a code goes as 0
    ASSERT_TRUE(enc.updateEncKeyByClientAndCopy(7, 2, 102, 5, 0, 0, 7, 99, type, rsa, key, id, nullptr));
    EXPECT_EQ(type, 0);
    ZkcBucket tooLong = bytes(1, 600);
    EXPECT_FALSE(enc.updateEncKeyByClientAndCopy(7, 2, 100, 5, 0, 0, 3, 128, type, rsa, tooLong, id, nullptr));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "ArchUpdateEncKeyByClientAndCopy");
    EXPECT_FALSE(enc.updateEncKeyByClientAndCopy(7, 2, 100, 5, 0, 0, 3, 128, type, rsa, key, id, nullptr));
    EXPECT_EQ(entries(), 3);
}

}  // namespace
