#pragma once
// Clients with RSA key pairs for data-key tests: the key files of both
// built-in pass-phrases, a capture of log lines and events, and key caches
// emptied after each test. One 1024-bit pair per test binary keeps tests quick.
#include <string>

#include "platform/crypto/BuiltInPassPhrase.h"
#include "keys/KeyCaches.h"
#include "platform/crypto/Zkc.h"
#include "tests/keys/KeysTestKit.h"

namespace zk::test {

struct TestKeyPair {
    ZkcBucket publicKey;
    ZkcBucket privateKey;
};

inline const TestKeyPair& clientKeyPair() {
    static const TestKeyPair pair = [] {
        TestKeyPair p;
        Zkc::generateRSAPair(1024, p.publicKey, p.privateKey);
        return p;
    }();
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
            ZkCriticalSectionLock hold(&zk::keys::mapCsec);
            zk::keys::backupKeyMap.clear();
            zk::keys::restoreKeyMap.clear();
            zk::keys::passPhraseMap.clear();
        }
        {
            ZkCriticalSectionLock hold(&zk::keys::copyMapCsec);
            zk::keys::copyPriKeyMap.clear();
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

    static std::string protectedForm(const std::string& passPhrase) {
        return Zkc::wrapKeyToHex(Zkc::encryptRSAPriKey(clientKeyPair().privateKey, passPhrase), false);
    }

    void addJob(int jobId, int opType, int taskId) {
        ASSERT_EQ(catalog.exec("INSERT INTO JMJobInfo (jobId, quadrelId, opType, taskLinkID) VALUES (" +
                               std::to_string(jobId) + ", 2, " + std::to_string(opType) + ", " +
                               std::to_string(taskId) + ")"),
                  0);
    }

    // The client's private key the job holds, or an empty bucket.
    static ZkcBucket clientPriKeyOf(int jobId, int clientId) {
        ZkCriticalSectionLock hold(&zk::keys::mapCsec);
        auto job = zk::keys::restoreKeyMap.find(jobId);
        if (job == zk::keys::restoreKeyMap.end()) return {};
        auto it = job->second.clientPriKeys.find(clientId);
        return it == job->second.clientPriKeys.end() ? ZkcBucket() : it->second;
    }

    bool eventRaised(int messageId) const {
        for (const auto& event : log.events())
            if (event.messageId == messageId) return true;
        return false;
    }
};

}  // namespace zk::test
