#pragma once
// Clients with RSA key pairs for data-key tests: the key files of both
// built-in pass-phrases, a capture of log lines and events, and key caches
// emptied after each test. One 1024-bit pair per test binary keeps tests quick.
#include <map>
#include <string>

#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/crypto/BuiltInPassPhrase.h"
#include "platform/crypto/Zkc.h"
#include "tests/keys/KeysTestKit.h"

namespace zk::test {

struct TestKeyPair {
    ZkcBucket publicKey;
    ZkcBucket privateKey;
};

inline TestKeyPair makeKeyPair() {
    TestKeyPair pair;
    Zkc::generateRSAPair(1024, pair.publicKey, pair.privateKey);
    return pair;
}

inline const TestKeyPair& clientKeyPair() {
    static const TestKeyPair pair = makeKeyPair();
    return pair;
}

// The pair of copies and companies: another pair than the clients', so that a
// key opened with the wrong owner's private key fails.
inline const TestKeyPair& ownerKeyPair() {
    static const TestKeyPair pair = makeKeyPair();
    return pair;
}

class DataKeyTest : public KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        zk::settings::set("Security", "SYNTHFULL_PASSPHRASE_FILE", folder + "/synthfull-passphrase.key");
        zk::settings::set("Platform", "HOST_NAME", "central.example");
        ASSERT_EQ(FXFile::WritePrivate(folder + "/synthfull-passphrase.key", "fedcba9876543210\n").error, 0);
    }
    void TearDown() override {
        {
            ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
            amhx::keys::backupKeyMap.clear();
            amhx::keys::restoreKeyMap.clear();
            amhx::keys::passPhraseMap.clear();
        }
        {
            ZkCriticalSectionLock hold(&amhx::keys::copyMapCsec);
            amhx::keys::copyPriKeyMap.clear();
        }
        zk::settings::erase("Security", "SYNTHFULL_PASSPHRASE_FILE");
        zk::settings::erase("Platform", "HOST_NAME");
        KeysTest::TearDown();
    }

    void setClientProperty(int clientId, const std::string& name, const std::string& value) {
        ASSERT_EQ(catalog.exec("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES (" +
                               std::to_string(clientId) + ", " + quoted(name) + ", " + quoted(value) + ", 0)"),
                  0);
    }
    void setSubclientProperty(int appId, const std::string& name, const std::string& value) {
        ASSERT_EQ(catalog.exec("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) "
                               "VALUES (" +
                               std::to_string(appId) + ", " + quoted(name) + ", " + quoted(value) + ", 0)"),
                  0);
    }

    // A client with encryption on, the given access modes and the test key
    // pair, its private key in the three protected forms (user pass-phrase userPhrase).
    void addClientWithKeys(int clientId, int restoreAccess, int drToolAccess, const std::string& userPhrase) {
        const TestKeyPair& pair = clientKeyPair();
        setClientProperty(clientId, "Encryption", "1");
        setClientProperty(clientId, "Restore Access", std::to_string(restoreAccess));
        setClientProperty(clientId, "DR Tool Access", std::to_string(drToolAccess));
        setClientProperty(clientId, "RSA Public Key", Zkc::wrapKeyToHex(pair.publicKey, false));
        setClientProperty(clientId, "RSA Private Key BPF", protectedForm(zk::crypto::readBuiltInPassPhrase()));
        setClientProperty(clientId, "RSA Private Key SF", protectedForm(zk::crypto::readSyntheticFullPassPhrase()));
        setClientProperty(clientId, "RSA Private Key UPF", protectedForm(userPhrase));
    }

    // Kept per pass-phrase: the key derivation behind it costs a second under
    // the sanitizers, and any salt does for a test.
    static std::string protectedForm(const std::string& passPhrase) {
        static std::map<std::string, std::string> made;
        auto [form, fresh] = made.try_emplace(passPhrase);
        if (fresh) form->second = Zkc::wrapKeyToHex(Zkc::encryptRSAPriKey(clientKeyPair().privateKey, passPhrase), false);
        return form->second;
    }

    // The owner pair (ownerKeyPair unless given) for a copy
    // (ArchCopyEncProperties, entity type 18) or a company
    // (ArchCompanyEncProperties, 61), its private key under a new master key
    // of provider providerId, validated now.
    void giveOwnerPair(int entityType, int ownerId, int providerId = 1, const TestKeyPair& pair = ownerKeyPair()) {
        std::string wrapped, masterKeyId;
        int encType = 0;
        ASSERT_EQ(AMEncryption().encryptKeyUsingMasterKey(ownerId, entityType, providerId, pair.privateKey,
                                                          wrapped, encType, masterKeyId, false, nullptr),
                  0);
        const bool copy = entityType == kEntityCopy;
        ASSERT_EQ(catalog.exec(std::string("INSERT INTO ") +
                               (copy ? "ArchCopyEncProperties (CopyId" : "ArchCompanyEncProperties (CompanyId") +
                               ", PubKey, PriKey, MasterKeyId, KeyProviderId, EncType, LastValidatedTime) VALUES (" +
                               std::to_string(ownerId) + ", " +
                               quoted(Zkc::wrapKeyToHex(pair.publicKey, false)) + ", " + quoted(wrapped) +
                               ", " + quoted(masterKeyId) + ", " + std::to_string(providerId) + ", " +
                               std::to_string(encType) + ", " + std::to_string(zk::seams::nowSeconds()) + ")"),
                  0);
    }

    // Archive file archFileId of subclient appId (deployment 2) with its copy
    // on copyId holding keyText (key type 5) under the encRSA wraps.
    void addArchFileCopy(int archFileId, int appId, int copyId, int encRSA, const std::string& keyText) {
        ASSERT_EQ(catalog.exec("INSERT OR IGNORE INTO archFile (id, quadrelId, appId) VALUES (" +
                               std::to_string(archFileId) + ", 2, " + std::to_string(appId) +
                               "); INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, "
                               "encKey) VALUES (" +
                               std::to_string(archFileId) + ", 2, " + std::to_string(copyId) + ", " +
                               std::to_string(encRSA) + ", 5, " + quoted(keyText) + ")"),
                  0);
    }

    // A storage policy 10 with copy copyId (dedup store SIDBStoreId, 0 none).
    void addCopy(int copyId, int SIDBStoreId = 0) {
        ASSERT_EQ(catalog.exec("INSERT OR IGNORE INTO archGroup (id, name) VALUES (10, 'sp10'); "
                               "INSERT INTO archGroupCopy (id, archGroupId, name, SIDBStoreId) VALUES (" +
                               std::to_string(copyId) + ", 10, 'copy" + std::to_string(copyId) + "', " +
                               std::to_string(SIDBStoreId) + ")"),
                  0);
    }

    // Copy copyId encrypts the data it stores: cipher type encType, keys of keyLen bits.
    void encryptCopy(int copyId, int encType = 3, int keyLen = 256) {
        ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET encType = " + std::to_string(encType) +
                               ", encKeyLen = " + std::to_string(keyLen) + " WHERE id = " + std::to_string(copyId)),
                  0);
    }

    void addJob(int jobId, int opType, int taskId) {
        ASSERT_EQ(catalog.exec("INSERT INTO JMJobInfo (jobId, quadrelId, opType, taskLinkID) VALUES (" +
                               std::to_string(jobId) + ", 2, " + std::to_string(opType) + ", " +
                               std::to_string(taskId) + ")"),
                  0);
    }

    // The client's private key the job holds, or an empty bucket.
    static ZkcBucket clientPriKeyOf(int jobId, int clientId) {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        auto job = amhx::keys::restoreKeyMap.find(jobId);
        if (job == amhx::keys::restoreKeyMap.end()) return {};
        auto it = job->second.clientPriKeys.find(clientId);
        return it == job->second.clientPriKeys.end() ? ZkcBucket() : it->second;
    }

    bool eventRaised(int messageId) const {
        for (const auto& event : log.events())
            if (event.messageId == messageId) return true;
        return false;
    }
};

// Owners of wrapped keys under the built-in provider 1: copy 100 with its pair,
// copy 101 of global policy 11 whose default copy 100 lends it that pair,
// company 9 with its pair and company 11 whose master key is gone; client 5
// (subclient 50, company 9) with its pair, client 6 (subclient 60) without;
// archive files 1 (of client 5) and 2 (of client 6) with copies on 101 and no
// keys; restore job 700.
class WrappedKeysTest : public DataKeyTest {
protected:
    static constexpr int kJob = 700;

    void SetUp() override {
        DataKeyTest::SetUp();
        zk::seams::setWallClock([this] { return now; });
        addProvider(1, 1);  // the built-in provider
        // Copy 101 depends on global policy 11, whose default copy 100 holds the pair both use.
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'sp10', 100), "
                               "(11, 'global', 100);"
                               "INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (100, 10, 'primary'), "
                               "(101, 10, 'secondary');"
                               "INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (101, 11);"
                               "INSERT INTO UMDSProviders (id, domainName) VALUES (9, 'acme'), (11, 'lost');"
                               "INSERT INTO APP_Application (id, clientId) VALUES (50, 5), (60, 6)"),
                  0);
        giveOwnerPair(kEntityCopy, 100);
        giveOwnerPair(kEntityCompany, 9);
        giveOwnerPair(kEntityCompany, 11);
        ASSERT_EQ(catalog.exec("UPDATE ArchCompanyEncProperties SET MasterKeyId = 'gone' WHERE CompanyId = 11"), 0);
        addClientWithKeys(5, 0, 0, "user words");
        setClientProperty(5, "Company Id", "9");
        setClientProperty(6, "Restore Access", "0");
        addArchFileCopy(1, 50, 101, 0, "");
        addArchFileCopy(2, 60, 101, 0, "");  // client 6: no key pair, no company
        addJob(kJob, 5, 0);
    }

    ZkcBucket dataKey = Zkc::getRand(32);
    int64_t now = 1'700'000'000;
    AMEncryption enc;
};

}  // namespace zk::test
