// The data key of a new backup: made at the copy's cipher and length, none on
// a copy that does not encrypt, wrapped under the company's, the copy's or the
// client's public key by the client's access modes, shared per client and copy
// when sharing is on, and refused where a dedup copy would need the user's
// pass-phrase.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "keys/datakeys/BackupEncKeyRecords.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "tests/keys/DataKeyTestKit.h"

namespace {

using zk::test::clientKeyPair;
using zk::test::ownerKeyPair;

constexpr int kCopy = 100;
constexpr int kDedupCopy = 101;
constexpr int kPlainCopy = 103;  // stores its data as it comes
constexpr int kCompany = 9;

class BackupKeyIssue : public zk::test::DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        addProvider(1, 1);  // the built-in provider
        addCopy(kCopy);
        addCopy(kDedupCopy, 5);
        addCopy(kPlainCopy);
        encryptCopy(kCopy);
        encryptCopy(kDedupCopy);
        giveOwnerPair(kEntityCopy, kCopy);
        giveOwnerPair(kEntityCopy, kDedupCopy);
        giveOwnerPair(kEntityCompany, kCompany);
    }

    // Subclient appId of client clientId with encryption mode, cipher and length
    // (which the copy's own overrule).
    void addSubclient(int appId, int clientId, int mode = 1, int encType = 6, int keyLen = 192) {
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (" +
                               std::to_string(appId) + ", " + std::to_string(clientId) + ", 33)"),
                  0);
        setSubclientProperty(appId, "Encryption", std::to_string(mode));
        setSubclientProperty(appId, "Encryption Type", std::to_string(encType));
        setSubclientProperty(appId, "Encryption Key Length", std::to_string(keyLen));
    }
    // A client with encryption on and the given modes, with or without the test pair and the company.
    void addClient(int clientId, int restoreAccess, int drToolAccess, bool withKeys, int companyId = 0) {
        if (withKeys) {
            addClientWithKeys(clientId, restoreAccess, drToolAccess, "user phrase");
        } else {
            setClientProperty(clientId, "Encryption", "1");
            setClientProperty(clientId, "Restore Access", std::to_string(restoreAccess));
            setClientProperty(clientId, "DR Tool Access", std::to_string(drToolAccess));
        }
        if (companyId > 0) setClientProperty(clientId, "Company Id", std::to_string(companyId));
    }
    void shareByClient() {
        ASSERT_EQ(catalog.exec("INSERT INTO MMConfigs (name, value) VALUES "
                               "('MMCONFIG_ENABLE_ENCRYPTION_SHARING_BASED_ON_CLIENT', 1)"),
                  0);
    }

    int issue(int appId, int copyId, CreateBackupEncKeyRet_t& ret, long long jobId = 70) {
        CreateBackupEncKeyArgs_t args;
        args.appId = appId;
        args.archCopyId = copyId;
        args.jobId = jobId;
        return AMEncryption().createBackupEncKey(&args, &ret);
    }

    // The data key in the stored form: opened by the private key its encRSA names.
    static ZkcBucket opened(const CreateBackupEncKeyRet_t& ret) {
        switch (ret.encRSA) {
            case 0: return ret.storedKey;
            case kEncRSAClient: return Zkc::decryptDataKey(ret.storedKey, clientKeyPair().privateKey);
            case kEncRSACopy: return Zkc::decryptDataKey(ret.storedKey, ownerKeyPair().privateKey);
            case kEncRSACompany: return Zkc::decryptDataKey(ret.storedKey, ownerKeyPair().privateKey);
        }
        return {};
    }
};

TEST_F(BackupKeyIssue, KeyIsWrappedByTheClientsAccessModes) {
    struct Case {
        int restoreAccess, drToolAccess, companyId;
        bool dedup, publicKey;
        int result, encRSA;
    };
    const Case cases[] = {
        {2, 0, kCompany, false, true, 0, kEncRSACompany},
        {2, 0, kCompany, true, true, 0, kEncRSACompany},
        {2, 1, kCompany, false, true, 0, kEncRSACompany},
        {0, 0, 0, true, true, 0, kEncRSACopy},
        {1, 0, 0, true, false, 0, kEncRSACopy},  // no public key: nothing needs the user's pass-phrase
        {1, 0, 0, false, true, 0, kEncRSAClient},
        {1, 0, 0, false, false, 0, 0},
        {0, 0, 0, false, true, 0, kEncRSACopy},
        {2, 0, 0, false, true, 0, kEncRSACopy},  // company keys without a company
        {0, 1, 0, false, true, 0, 0},
        {2, 1, 0, false, true, 0, 0},
        {1, 0, 0, true, true, 55, 0},
        {0, 1, 0, true, true, 55, 0},
    };
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(id - 20));
        addClient(id, c.restoreAccess, c.drToolAccess, c.publicKey, c.companyId);
        addSubclient(id + 100, id);
        CreateBackupEncKeyRet_t ret;
        ASSERT_EQ(issue(id + 100, c.dedup ? kDedupCopy : kCopy, ret), c.result);
        ++id;
        if (c.result != 0) continue;
        EXPECT_EQ(ret.encRSA, c.encRSA);
        EXPECT_EQ(ret.key.getSize(), 32u);
        EXPECT_EQ(opened(ret), ret.key);
        EXPECT_EQ(ret.clientId, id - 1);
        EXPECT_EQ(ret.appTypeId, 33);
        EXPECT_EQ(ret.encType, 3);  // the copy's cipher and length, not the subclient's
        EXPECT_EQ(ret.keyLen, 256);
        EXPECT_EQ(ret.encKeyId, 0);
    }
}

TEST_F(BackupKeyIssue, ModesWithoutAStoredKey) {
    addClient(30, 0, 0, true);
    addSubclient(130, 30, 3);  // network only
    addSubclient(131, 30, 0);  // subclient encryption off
    addClient(31, 0, 0, true);
    ASSERT_EQ(catalog.exec("UPDATE APP_ClientProp SET attrVal = '0' WHERE componentNameId = 31 AND "
                           "attrName = 'Encryption'"),
              0);
    addSubclient(132, 31);
    addClient(32, 1, 0, true);
    addSubclient(133, 32, 3);  // network only on a dedup copy: no pass-phrase involved

    CreateBackupEncKeyRet_t ret;
    ASSERT_EQ(issue(130, kCopy, ret), 0);
    EXPECT_EQ(ret.key.getSize(), 32u);
    EXPECT_TRUE(ret.storedKey.empty());
    EXPECT_EQ(ret.encRSA, 0);
    EXPECT_EQ(ret.encryption, 1);
    EXPECT_EQ(ret.subclientEnc, 3);
    // The client's and the subclient's switches come back as they are set.
    for (auto [appId, encryption, subclientEnc] : {std::tuple{131, 1, 0}, std::tuple{132, 0, 1}}) {
        SCOPED_TRACE(appId);
        CreateBackupEncKeyRet_t off;
        EXPECT_EQ(issue(appId, kCopy, off), 1);
        EXPECT_EQ(off.encryption, encryption);
        EXPECT_EQ(off.subclientEnc, subclientEnc);
        EXPECT_EQ(off.encType, 0);
        EXPECT_EQ(off.keyLen, 0);
        EXPECT_TRUE(off.key.empty());
    }
    CreateBackupEncKeyRet_t dedup;
    EXPECT_EQ(issue(133, kDedupCopy, dedup), 0);
    EXPECT_TRUE(dedup.storedKey.empty());

    // Sharing on: a network-only key is stored nowhere, so it is not shared either.
    shareByClient();
    CreateBackupEncKeyRet_t shared;
    ASSERT_EQ(issue(130, kCopy, shared), 0);
    EXPECT_EQ(shared.key.getSize(), 32u);
    EXPECT_TRUE(shared.storedKey.empty());
    EXPECT_EQ(shared.encKeyId, 0);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchEncKeys"), 0);
}

// The copy decides whether the data it stores is encrypted: on a copy that
// does not, no mode of the subclient gets a key, and nothing is shared.
TEST_F(BackupKeyIssue, ACopyThatDoesNotEncryptGivesNoKey) {
    shareByClient();
    addClient(35, 0, 0, true);
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        addSubclient(135 + mode, 35, mode);
        CreateBackupEncKeyRet_t ret;
        EXPECT_EQ(issue(135 + mode, kPlainCopy, ret), 1);
        EXPECT_EQ(ret.clientId, 35);
        EXPECT_EQ(ret.appTypeId, 33);
        EXPECT_EQ(ret.encType, 0);
        EXPECT_EQ(ret.keyLen, 0);
        EXPECT_TRUE(ret.key.empty());
        EXPECT_TRUE(ret.storedKey.empty());
    }
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchEncKeys"), 0);
}

TEST_F(BackupKeyIssue, SecondArchiveFileOfAClientGetsTheSharedKey) {
    shareByClient();
    addClient(40, 0, 0, true);  // copy wrap
    addSubclient(140, 40);
    addSubclient(141, 40);
    addClient(41, 0, 1, true);  // plain
    addSubclient(142, 41);
    addSubclient(143, 41);
    addClient(42, 2, 0, true, kCompany);  // company wrap
    addSubclient(144, 42);
    addSubclient(145, 42);
    addClient(43, 1, 0, true);  // client wrap: a backup cannot open it, so each file keeps its own
    addSubclient(146, 43);
    addSubclient(147, 43);
    for (auto [first, second, encRSA] : {std::tuple{140, 141, kEncRSACopy}, std::tuple{142, 143, 0},
                                         std::tuple{144, 145, kEncRSACompany}, std::tuple{146, 147, kEncRSAClient}}) {
        SCOPED_TRACE(first);
        CreateBackupEncKeyRet_t one, two;
        ASSERT_EQ(issue(first, kCopy, one), 0);
        ASSERT_EQ(issue(second, kCopy, two), 0);
        EXPECT_EQ(two.encRSA, encRSA);
        EXPECT_EQ(opened(two), two.key);
        if (encRSA == kEncRSAClient) {
            EXPECT_EQ(one.encKeyId, 0);
            EXPECT_EQ(two.encKeyId, 0);
            EXPECT_NE(two.key, one.key);
            continue;
        }
        EXPECT_GT(one.encKeyId, 0);
        EXPECT_EQ(two.encKeyId, one.encKeyId);
        EXPECT_EQ(two.key, one.key);
        EXPECT_EQ(two.storedKey, one.storedKey);
        EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchEncKeys WHERE encKeyId = " + std::to_string(one.encKeyId) +
                                 " AND encKey = " + quoted(Zkc::wrapKeyToHex(two.storedKey, false))),
                  1);
    }
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchEncKeys"), 3);
    // Client 41 now under the copy's key: its shared key stays plain, and the
    // file says so, whatever wrap its own new key had.
    ASSERT_EQ(catalog.exec("UPDATE APP_ClientProp SET attrVal = '0' WHERE componentNameId = 41 AND "
                           "attrName = 'DR Tool Access'"),
              0);
    CreateBackupEncKeyRet_t plainShared;
    ASSERT_EQ(issue(143, kCopy, plainShared), 0);
    EXPECT_EQ(plainShared.encRSA, 0);
    EXPECT_GT(plainShared.encKeyId, 0);
    EXPECT_EQ(opened(plainShared), plainShared.key);
    {  // the company's private key that opened the shared key is kept with the backup's job
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        ASSERT_EQ(amhx::keys::restoreKeyMap.size(), 1u);
        EXPECT_EQ(amhx::keys::restoreKeyMap.begin()->first, 70);
        EXPECT_EQ(amhx::keys::restoreKeyMap.begin()->second.companyPriKeys.count(kCompany), 1u);
    }

    // A client-wrapped key stored as the client's shared key earlier is left
    // to the files that have it; a backup goes on with a key of its own.
    ZkcBucket clientWrapped = Zkc::encryptDataKey(Zkc::getRand(32), clientKeyPair().publicKey);
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeys (quadrelId, archCopyId, clientId, archFileId, encRSA, encKeyType, "
                           "encKey) VALUES (2, 100, 43, 0, 1, 5, " +
                           quoted(Zkc::wrapKeyToHex(clientWrapped, false)) + ")"),
              0);
    ASSERT_EQ(catalog.exec("UPDATE APP_ClientProp SET attrVal = '0' WHERE componentNameId = 43 AND "
                           "attrName = 'Restore Access'"),
              0);  // now under the copy's key
    CreateBackupEncKeyRet_t own;
    ASSERT_EQ(issue(146, kCopy, own), 0);
    EXPECT_EQ(own.encRSA, kEncRSACopy);
    EXPECT_EQ(own.encKeyId, 0);
    EXPECT_EQ(opened(own), own.key);
}

// The client's key on the copy is found by reading alone: a catalogue that
// cannot start a write then still gives the second file the shared key.
TEST_F(BackupKeyIssue, TheSharedKeyOfTheCopyIsFoundWithoutAWrite) {
    shareByClient();
    addClient(44, 0, 1, true);  // plain
    addSubclient(148, 44);
    addSubclient(149, 44);
    CreateBackupEncKeyRet_t one, two;
    ASSERT_EQ(issue(148, kCopy, one), 0);
    ASSERT_GT(one.encKeyId, 0);
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 2001);
    ASSERT_EQ(issue(149, kCopy, two), 0);
    zk::db::faults::clearAll();
    EXPECT_EQ(two.encKeyId, one.encKeyId);
    EXPECT_EQ(two.key, one.key);
}

TEST_F(BackupKeyIssue, FailuresGiveNoKey) {
    addClient(50, 2, 0, true, kCompany);
    addSubclient(150, 50);
    addClient(51, 0, 0, true);
    addSubclient(151, 51);
    addCopy(104);
    encryptCopy(104, 3, 0);  // a cipher without a key length
    CreateBackupEncKeyRet_t ret;

    // A job id too wide for its column gets no key, never one for job 70.
    EXPECT_EQ(issue(151, kCopy, ret, (1LL << 32) + 70), -1);
    EXPECT_TRUE(ret.key.empty());

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archBackupEncryptionInfo");
    EXPECT_EQ(issue(151, kCopy, ret), -1);
    EXPECT_TRUE(log.contains("Failed to retrieve encryption information for appId [151] copyId [100]"));
    EXPECT_EQ(issue(151, 104, ret), -1);
    addCopy(105);
    encryptCopy(105, 3, 8);  // the key length in bits sizes the key: one byte at least
    giveOwnerPair(kEntityCopy, 105);
    CreateBackupEncKeyRet_t oneByte;
    EXPECT_EQ(issue(151, 105, oneByte), 0);
    EXPECT_EQ(oneByte.key.getSize(), 1u);

    // Owners whose master key cannot be reached hand out no key under their
    // pair; each failure is reported for the backup's job.
    ASSERT_EQ(catalog.exec("UPDATE ArchCompanyEncProperties SET LastValidatedTime = 0, MasterKeyId = 'gone';"
                           "UPDATE ArchCopyEncProperties SET LastValidatedTime = 0, MasterKeyId = 'gone';"
                           "INSERT INTO UMDSProviders (id, domainName) VALUES (9, 'acme')"),
              0);
    log.clear();
    EXPECT_EQ(issue(150, kCopy, ret), -1);
    EXPECT_TRUE(log.contains("Failed to encrypt DEK using company [9] level KEK"));
    EXPECT_EQ(issue(151, kCopy, ret), -1);
    EXPECT_TRUE(log.contains("Failed to retrieve encryption information for copyId [100]"));
    ASSERT_EQ(log.events().size(), 2u);
    for (const auto& event : log.events()) EXPECT_EQ(event.jobId, 70);

    // A client under its user's pass-phrase whose public key text is no key.
    addClient(52, 1, 0, true);
    addSubclient(152, 52);
    ASSERT_EQ(catalog.exec("UPDATE APP_ClientProp SET attrVal = 'no key' WHERE componentNameId = 52 AND "
                           "attrName = 'RSA Public Key'"),
              0);
    EXPECT_EQ(issue(152, kCopy, ret), -1);
    EXPECT_TRUE(log.contains("not hex text"));
}

TEST_F(BackupKeyIssue, SharedKeyFailures) {
    shareByClient();
    addClient(60, 0, 1, true);  // plain keys
    addSubclient(160, 60);
    addClient(61, 0, 0, true);  // copy-wrapped keys
    addSubclient(161, 61);
    CreateBackupEncKeyRet_t ret;
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "ArchSaveEncKeyByClientAndCopy");
    EXPECT_EQ(issue(160, kCopy, ret), -1);
    EXPECT_TRUE(log.contains("Failed to save newly created encryption key to table ArchEncKeys for copyId[100] "
                             "clientId[60]."));
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchEncKeys"), 0);

    // The client's shared key on the copy no longer opens: its code, and no key.
    ZkcBucket stranger = Zkc::encryptDataKey(Zkc::getRand(32), clientKeyPair().publicKey);
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeys (quadrelId, archCopyId, clientId, archFileId, encRSA, encKeyType, "
                           "encKey) VALUES (2, 100, 61, 0, 2, 5, " +
                           quoted(Zkc::wrapKeyToHex(stranger, false)) + ")"),
              0);
    EXPECT_EQ(issue(161, kCopy, ret), 153);
}

TEST_F(BackupKeyIssue, StoredTextLongerThanItsColumnIsRefused) {
    // A copy with a 4096-bit public key: a data key wrapped under it is over 1024 hex characters.
    ZkcBucket publicKey, privateKey;
    Zkc::generateRSAPair(4096, publicKey, privateKey);
    addCopy(102);
    encryptCopy(102);
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCopyEncProperties (CopyId, PubKey, PriKey, MasterKeyId, KeyProviderId, "
                           "LastValidatedTime) VALUES (102, " +
                           quoted(Zkc::wrapKeyToHex(publicKey, false)) + ", 'validated just now', 'm', 1, " +
                           std::to_string(zk::seams::nowSeconds()) + ")"),
              0);
    addClient(70, 0, 0, true);
    addSubclient(170, 70);
    CreateBackupEncKeyRet_t ret;
    EXPECT_EQ(issue(170, 102, ret), -1);
    EXPECT_TRUE(log.contains("does not fit its column"));
    char text[2048];
    int encRSA = 0, encKeyId = 0;
    EXPECT_EQ(AMEncryption().getScrambledEncKey(3, 256, text, sizeof text, 102, encRSA, 70, 900, encKeyId), -1);
}

TEST_F(BackupKeyIssue, ScrambledKeyForAChunkHandlersCopy) {
    char text[1025] = "untouched";
    int encRSA = 0, encKeyId = -1;
    AMEncryption enc;
    for (int encType : {0, 7, 9}) {
        EXPECT_EQ(enc.getScrambledEncKey(encType, 256, text, sizeof text, kCopy, encRSA, 70, 900, encKeyId), -1);
        EXPECT_STREQ(text, "untouched");
    }
    // A copy whose key pair cannot be read gets no key, rather than one it cannot protect.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archCopyEncryptionInfo");
    EXPECT_EQ(enc.getScrambledEncKey(3, 256, text, sizeof text, kCopy, encRSA, 70, 900, encKeyId), -1);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(enc.getScrambledEncKey(3, 256, text, 16, kCopy, encRSA, 70, 900, encKeyId), -1);  // no room
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(enc.getScrambledEncKey(3, 4, text, sizeof text, kCopy, encRSA, 70, 900, encKeyId), -1);  // no byte
    EXPECT_STREQ(text, "untouched");
    EXPECT_TRUE(log.contains("Error: Key length [4] gives no data key."));
    // The deployment's key file gone: a key without a copy wrap has no stored text.
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/gone.key");
    EXPECT_EQ(enc.getScrambledEncKey(3, 256, text, sizeof text, 0, encRSA, 70, 900, encKeyId), -1);
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/builtin-passphrase.key");
    EXPECT_STREQ(text, "untouched");
    EXPECT_TRUE(log.contains("Error: Failed to make the key text. Error[cannot read the built-in pass-phrase file"));

    ASSERT_EQ(enc.getScrambledEncKey(3, 256, text, sizeof text, kCopy, encRSA, 70, 900, encKeyId), 0);
    EXPECT_EQ(encRSA, kEncRSACopy);
    EXPECT_EQ(encKeyId, 0);
    EXPECT_EQ(Zkc::decryptDataKey(Zkc::unWrapKey(text), ownerKeyPair().privateKey).getSize(), 32u);
    encRSA = 0;
    ASSERT_EQ(enc.getScrambledEncKey(6, 192, text, sizeof text, 0, encRSA, 70, 900, encKeyId), 0);  // no copy: plain
    EXPECT_EQ(encRSA, 0);
    EXPECT_EQ(Zkc::unWrapKey(text).getSize(), 24u);
    EXPECT_EQ(enc.getScrambledEncKey(3, 256, nullptr, 0, kCopy, encRSA, 70, 900, encKeyId), 0);

    // Shared per copy and archive file: the second call gets the first key's text.
    shareByClient();
    AMEncryption sharing;
    char first[1025], second[1025];
    int firstRSA = 0, secondRSA = 0, firstId = 0, secondId = 0;
    ASSERT_EQ(sharing.getScrambledEncKey(3, 256, first, sizeof first, kCopy, firstRSA, 70, 901, firstId), 0);
    ASSERT_EQ(sharing.getScrambledEncKey(3, 256, second, sizeof second, kCopy, secondRSA, 71, 901, secondId), 0);
    EXPECT_GT(firstId, 0);
    EXPECT_EQ(secondId, firstId);
    EXPECT_EQ(secondRSA, kEncRSACopy);
    EXPECT_STREQ(second, first);
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "ArchSaveEncKeyByClientAndCopy");
    EXPECT_EQ(sharing.getScrambledEncKey(3, 256, second, sizeof second, kCopy, secondRSA, 71, 902, secondId), -1);
    EXPECT_TRUE(log.contains("Failed to save newly created encryption key to table ArchEncKeys for copyId[100] "
                             "ArchFileId[902]."));
}

}  // namespace
