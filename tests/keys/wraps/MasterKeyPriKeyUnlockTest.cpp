// Copies' and companies' private keys opened under their master keys: a
// copy's cached for the process with its refresh and retry intervals, a
// company's for the job.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/db/DBFaults.h"
#include "platform/files/FXFile.h"
#include "platform/msg/EncKeyProviderMsgs.h"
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
    // A company whose keys cannot be read is a failure, not a company without a pair.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archCompanyEncryptionInfo");
    EXPECT_EQ(enc.unlockCompanyPriKey(901, 9), -1);
    EXPECT_TRUE(log.contains("Failed to retrieve encryption information for companyId [9]"));
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    ASSERT_EQ(amhx::keys::restoreKeyMap.size(), 1u);
    const auto& companies = amhx::keys::restoreKeyMap.at(900).companyPriKeys;
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies.at(9), clientKeyPair().privateKey);
}

// A company whose master key the pass-phrase provider holds: once the
// pass-phrase file is gone, only a restore job's task brings the pass-phrase.
TEST_F(MasterKeyPriKeyUnlock, APassPhraseCompanyKeyOpensWithItsRestoreTasksPassPhrase) {
    constexpr const char* kWords = "correct horse battery staple";
    ZkcSHA256 digest;
    digest.addData(kWords);
    ASSERT_EQ(FXFile::WritePrivate(folder + "/pass.key", Zkc::wrapKeyToHex(digest.finish(), false)).error, 0);
    using Props = App::EncKeyProviderProperties;
    Props props;
    props.setText(Props::kPassphraseFileName, "pass.key");
    props.addToList(Props::kPassphraseClients, App::PassphraseClient::make(2, folder, "user2", "stored-pw"));
    std::string xml;
    props.serializeXml(xml);
    addProvider(6, 6, 3, 128, quoted(xml));
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (2, 'central', 'central.example')"),
              0);
    std::string wrapped, masterKeyId;
    int encType = 0;
    ASSERT_EQ(AMEncryption().encryptKeyUsingMasterKey(12, kEntityCompany, 6, clientKeyPair().privateKey, wrapped,
                                                      encType, masterKeyId, false, nullptr),
              0);
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCompanyEncProperties (CompanyId, PubKey, PriKey, MasterKeyId, "
                           "KeyProviderId, EncType, LastValidatedTime) VALUES (12, 'pub', " +
                           quoted(wrapped) + ", " + quoted(masterKeyId) + ", 6, " + std::to_string(encType) + ", 0);"
                           "INSERT INTO JMJobInfo (jobId, quadrelId, jobCategory, taskLinkID) VALUES "
                           "(910, 2, 2, 55), (911, 1, 2, 56), (911, 2, 1, 56), (912, 2, 2, 0)"),
              0);
    std::filesystem::remove(folder + "/pass.key");
    {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        amhx::keys::passPhraseMap[55] = kWords;
        amhx::keys::passPhraseMap[56] = kWords;
    }
    AMEncryption enc;
    // not a restore here (job 911 of deployment 1 is another job): its task's pass-phrase is not asked for
    EXPECT_EQ(enc.unlockCompanyPriKey(911, 12), -1);
    // A job without a record, a restore without a task: no pass-phrase to ask for.
    EXPECT_EQ(enc.unlockCompanyPriKey(913, 12), -1);
    EXPECT_TRUE(log.contains("Failed to get job category from jobId [913]"));
    EXPECT_EQ(enc.unlockCompanyPriKey(912, 12), -1);
    EXPECT_TRUE(log.contains("Failed to get taskId for jobId [912]"));
    EXPECT_EQ(enc.unlockCompanyPriKey(910, 12), 0);
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    EXPECT_EQ(amhx::keys::restoreKeyMap[910].companyPriKeys[12], clientKeyPair().privateKey);
}

}  // namespace
