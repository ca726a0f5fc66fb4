// Copies' and companies' private keys opened under their master keys: a
// copy's cached for the process with its refresh and retry intervals, a
// company's for the job.
#include <gtest/gtest.h>

#include <string>

#include "keys/wraps/AMEncryption.h"
#include "platform/seams/Seams.h"
#include "tests/keys/DataKeyTestKit.h"

namespace {

using zk::test::clientKeyPair;

class MasterKeyPriKeyUnlock : public zk::test::DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        addProvider(1, 1);  // the built-in provider
        zk::seams::setWallClock([this] { return now; });
    }

    // The test private key wrapped under a new master key of provider 1 for the owner.
    DecryptKeyUsingMasterKeyArgs_t wrappedFor(int entityId, int entityType) {
        DecryptKeyUsingMasterKeyArgs_t args;
        std::string wrapped, masterKeyId;
        int encType = 0;
        EXPECT_EQ(AMEncryption().encryptKeyUsingMasterKey(entityId, entityType, 1, clientKeyPair().privateKey,
                                                          wrapped, encType, masterKeyId, false, nullptr),
                  0);
        args.entityId = entityId;
        args.entityType = entityType;
        args.masterKeyId = masterKeyId;
        args.encType = encType;
        args.encryptedKey = wrapped;
        args.keyProviderId = 1;
        return args;
    }

    static CopyPriKey entryOf(int copyId) {
        CopyPriKey entry;
        amhx::keys::findCopyPriKey(copyId, entry);
        return entry;
    }

    int64_t now = 1'700'000'000;
};

TEST_F(MasterKeyPriKeyUnlock, CopyKeyIsKeptAndRefreshedAfterItsInterval) {
    AMEncryption enc;
    DecryptKeyUsingMasterKeyArgs_t args = wrappedFor(3, kEntityCopy);
    EXPECT_EQ(enc.unlockCopyPriKey(0, 9, 0, args), -1);
    EXPECT_EQ(enc.unlockCopyPriKey(3, 9, 0, args), 0);
    EXPECT_EQ(entryOf(3).priKey, clientKeyPair().privateKey);
    EXPECT_EQ(entryOf(3).refreshTime, now);

    // 23 hours on the key is fresh: a broken provider is not even asked.
    DecryptKeyUsingMasterKeyArgs_t broken = args;
    broken.keyProviderId = 99;
    now += 23 * 3600;
    EXPECT_EQ(enc.unlockCopyPriKey(3, 9, 0, broken), 0);
    // 25 hours on it is unlocked again; the failure keeps the old key and records itself.
    now += 2 * 3600;
    EXPECT_EQ(enc.unlockCopyPriKey(3, 9, 0, broken), -1);
    EXPECT_EQ(entryOf(3).priKey, clientKeyPair().privateKey);
    EXPECT_EQ(entryOf(3).retryTime, now);
    EXPECT_TRUE(log.contains("Failed to unlock private key for copy [3]."));
}

TEST_F(MasterKeyPriKeyUnlock, FailedCopyUnlockIsRetriedByItsValidationAge) {
    AMEncryption enc;
    DecryptKeyUsingMasterKeyArgs_t broken = wrappedFor(4, kEntityCopy);
    broken.keyProviderId = 99;
    DecryptKeyUsingMasterKeyArgs_t good = wrappedFor(4, kEntityCopy);
    EXPECT_EQ(enc.unlockCopyPriKey(4, 9, 3600, broken), -1);
    EXPECT_TRUE(entryOf(4).priKey.empty());
    now += 10 * 60;  // within the retry interval: the failure stands
    EXPECT_EQ(enc.unlockCopyPriKey(4, 9, 3600, good), 0);
    EXPECT_TRUE(entryOf(4).priKey.empty());
    now += 30 * 60;  // 40 minutes after it: tried again
    EXPECT_EQ(enc.unlockCopyPriKey(4, 9, 3600, good), 0);
    EXPECT_EQ(entryOf(4).priKey, clientKeyPair().privateKey);

    // A master key validated more than a day ago: a failure stands for a whole day.
    EXPECT_EQ(enc.unlockCopyPriKey(5, 9, 90000, broken), -1);
    now += 23 * 3600;
    EXPECT_EQ(enc.unlockCopyPriKey(5, 9, 90000, good), 0);
    EXPECT_TRUE(entryOf(5).priKey.empty());
    now += 2 * 3600;
    EXPECT_EQ(enc.unlockCopyPriKey(5, 9, 90000, good), 0);
    EXPECT_EQ(entryOf(5).priKey, clientKeyPair().privateKey);
}

TEST_F(MasterKeyPriKeyUnlock, CompanyKeyIsOpenedForTheJob) {
    const DecryptKeyUsingMasterKeyArgs_t wrapped = wrappedFor(9, kEntityCompany);
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCompanyEncProperties (CompanyId, PubKey, PriKey, MasterKeyId, "
                           "KeyProviderId, EncType, LastValidatedTime) VALUES (9, 'pub', " +
                           quoted(wrapped.encryptedKey) + ", " + quoted(wrapped.masterKeyId) + ", 1, " +
                           std::to_string(wrapped.encType) + ", 0), (10, '', '', '', 0, 0, 0), (11, 'pub', " +
                           quoted(wrapped.encryptedKey) + ", 'no such master key', 1, " +
                           std::to_string(wrapped.encType) + ", 0)"),
              0);
    AMEncryption enc;
    EXPECT_EQ(enc.unlockCompanyPriKey(900, 9), 0);
    EXPECT_EQ(enc.unlockCompanyPriKey(900, 10), 0);  // no key pair: nothing to open
    EXPECT_EQ(enc.unlockCompanyPriKey(900, 11), -1);
    EXPECT_EQ(enc.unlockCompanyPriKey(0, 9), -1);
    EXPECT_EQ(enc.unlockCompanyPriKey(900, 0), -1);
    EXPECT_TRUE(log.contains("Failed to unlock private key for company [11]."));
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    ASSERT_EQ(amhx::keys::restoreKeyMap.size(), 1u);
    const auto& companies = amhx::keys::restoreKeyMap.at(900).companyPriKeys;
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies.at(9), clientKeyPair().privateKey);
}

}  // namespace
