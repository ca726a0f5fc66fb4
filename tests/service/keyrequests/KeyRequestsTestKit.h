#pragma once
// Clients, a backup job and its archive files for the key requests, and
// service objects whose peer the test chooses: client 5 owns subclient 50
// (restore access 0) and client 6 subclient 60 (restore access 1, keys need
// the user's pass-phrase); media agent "ma7" is reserved for backup job 70,
// "ma9" is a client outside it, "ma8" has an empty network password.
// Archive files 1 to 3 (subclient 50) belong to job 70, 4 to job 71; each
// has a valid copy on copy 100 (precedence 1 of storage policy 10).
#include <memory>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/crypto/Zkc.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "tests/keys/DataKeyTestKit.h"

namespace keyrequeststest {

constexpr int kJob = 70;
constexpr int kCopy = 100;
constexpr const char* kNetPassword = "net-secret";

// What a key text sent under the test's network password holds.
inline ZkcBucket received(const char* text) {
    if (!text) return {};
    return Zkc::netDecrypt(Zkc::unWrapKey(text), kNetPassword);
}

// A service object on a session whose peer authenticated as peerName.
struct Peer {
    explicit Peer(const std::string& peerName, bool hostProcess = false)
        : net(peerName, hostProcess ? InProcessPeer::LocalHostProcess : InProcessPeer::Remote) {}
    InProcessNetwork net;
    ZkSessionSend session{&net};
    ArchiveManagerHX hx{&session};

    template <class Request>
    void post(uint64_t code, Request& request) {
        zksDatabuf buffer{sizeof(Request), sizeof(Request), 0, &request};
        hx.post(code, 0, &buffer);
    }
};

class KeyRequestsTest : public zk::test::DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
        addProvider(1, 1);  // the built-in provider
        addCopy(kCopy);
        ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET copy = 1 WHERE id = 100"), 0);
        addClientWithKeys(5, 0, 0, "user words");
        addClientWithKeys(6, 1, 0, "user words");
        std::string password;
        ASSERT_EQ(ZKPassword::encrypt(kNetPassword, password), ZKPassword::kOk);
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId) VALUES (50, 5), (60, 6);"
                               "INSERT INTO APP_Client (id, name, net_hostname, client_password) VALUES "
                               "(2, 'central', 'central.example', " + quoted(password) + "), "
                               "(5, 'client5', 'c5.example.com', " + quoted(password) + "), "
                               "(6, 'client6', 'c6.example.com', " + quoted(password) + "), "
                               "(7, 'ma7', 'ma7.example.com', " + quoted(password) + "), "
                               "(8, 'ma8', 'ma8.example.com', ''), "
                               "(9, 'ma9', 'ma9.example.com', " + quoted(password) + ");"
                               "INSERT INTO MMMasterPool (MasterPoolId) VALUES (1);"
                               "INSERT INTO MMResource (ReservationId, CopyId, ClientId, MasterPoolId) "
                               "VALUES (1, 100, 7, 1);"
                               "INSERT INTO MMResourceToJob (ReservationId, JobId_l) VALUES (1, 70)"),
                  0);
        for (int id : {1, 2, 3}) addFile(id, 50, kJob);
        addFile(4, 50, kJob + 1);
    }

    // Archive file id of subclient appId written by job, with a copy on copyId holding key (AES 256,
    // stored as encRSA says).
    void addFile(int id, int appId, int job, const ZkcBucket& key = ZkcBucket(), int encRSA = 0, int copyId = kCopy) {
        ASSERT_EQ(catalog.exec("INSERT OR IGNORE INTO archFile (id, quadrelId, archGroupId, appId, jobId) VALUES (" +
                               std::to_string(id) + ", 2, 10, " + std::to_string(appId) + ", " + std::to_string(job) +
                               ")"),
                  0);
        const std::string text = key.empty() ? "" : Zkc::wrapKeyToHex(key, false);
        ASSERT_EQ(catalog.exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, encRSA, "
                               "encKeyType, encKey) VALUES (" + std::to_string(id) + ", 2, " + std::to_string(copyId) +
                               ", 1, " + std::to_string(encRSA) + ", " + (key.empty() ? "0" : "5") + ", " +
                               quoted(text) + ")"),
                  0);
    }
    void setFileKey(int id, const ZkcBucket& key, int encRSA = 0) {
        ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET encRSA = " + std::to_string(encRSA) +
                               ", encKeyType = 5, encKey = " + quoted(Zkc::wrapKeyToHex(key, false)) +
                               " WHERE archFileId = " + std::to_string(id)),
                  0);
    }

    // A backup key being written for archive file id on kCopy (AES 256).
    AMEncryptionKey_t rememberBackupKey(int id) {
        AMEncryptionKey_t key;
        key.encType = 3;
        key.keyLen = 256;
        key.key = Zkc::getRand(32);
        AMEncryption().rememberBackupEncKey({id, kCopy, 2}, key);
        return key;
    }
};

}  // namespace keyrequeststest
