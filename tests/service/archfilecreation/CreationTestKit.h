#pragma once
// Archive file creation on a catalogue with keys: storage policy 10 with copy
// 100 (its RSA pair under the built-in provider) and dedup copy 101, both
// encrypting with AES 256; client 5 (release 14) with encrypting subclient 50
// and client 6 (release 13) with subclient 60 that does not encrypt; a service
// object on an in-process session, and pauses recorded instead of slept.
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/archfilecreation/CreationMsgs.h"
#include "tests/keys/DataKeyTestKit.h"

namespace creationtest {

constexpr int kPolicy = 10;
constexpr int kCopy = 100;
constexpr int kDedupCopy = 101;
constexpr int kEncryptingApp = 50;
constexpr int kPlainApp = 60;
constexpr int kJob = 70;
// A copy without a key pair whose keys are stored plain: at 3968 bits a key's
// stored text is 1024 characters, one more than the creating procedure takes.
constexpr int kLongKeyCopy = 102;
constexpr int kLongKeyBits = 3968;

class CreationTest : public zk::test::DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        zk::seams::setSleeper([this](uint64_t ms) { sleeps.push_back(ms); });
        zk::seams::setRandom([] { return 7000u; });
        addProvider(1, 1);
        addCopy(kCopy);
        addCopy(kDedupCopy, 5);
        encryptCopy(kCopy);
        encryptCopy(kDedupCopy);
        giveOwnerPair(kEntityCopy, kCopy);
        giveOwnerPair(kEntityCopy, kDedupCopy);
        addClientWithKeys(5, 0, 0, "user phrase");
        addClient(5, 0, 14);
        addClient(6, 0, 13);
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId, subclientName) VALUES "
                               "(50, 5, 3, 'sc50'), (60, 6, 4, 'sc60')"),
                  0);
        setSubclientProperty(kEncryptingApp, "Encryption", "1");
        setSubclientProperty(kEncryptingApp, "Encryption Type", "3");
        setSubclientProperty(kEncryptingApp, "Encryption Key Length", "256");
    }

    void addClient(int id, int status, int releaseId) {
        ASSERT_EQ(catalog.exec("INSERT OR REPLACE INTO APP_Client (id, name, status, releaseId) VALUES (" +
                               std::to_string(id) + ", 'client" + std::to_string(id) + "', " +
                               std::to_string(status) + ", " + std::to_string(releaseId) + ")"),
                  0);
    }

    // A version-110 request of subclient appId to policy 10, copy 100.
    ZKA_CreateArchiveFileReq110_t request(int appId, uint64_t fileType = 1) {
        ZKA_CreateArchiveFileReq110_t r;
        ArchiveFileCreationFields_t& f = r.fields;
        f.head.quadrelId = 2;
        f.head.archGroupId = kPolicy;
        f.appId = static_cast<uint64_t>(appId);
        f.keyQuadrelId = 2;
        f.archCopyId = kCopy;
        f.jobId = kJob;
        f.name = name;
        f.fileType = fileType;
        f.backupLevel = 2;
        f.clientId = appId == kEncryptingApp ? 5 : 6;
        f.appTypeId = appId == kEncryptingApp ? 3 : 4;
        r.cTime = 1'700'000'000;
        return r;
    }

    // Posts a request and gives the one reply it got.
    template <class Request>
    SentReply post(uint64_t code, Request& r) {
        net.clearReplies();
        zksDatabuf buffer{sizeof(Request), sizeof(Request), 0, &r};
        hx.post(code, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u);
        return net.replies().empty() ? SentReply{} : net.replies().back();
    }

    long long count(const std::string& table) const { return catalog.scalar("SELECT COUNT(*) FROM " + table); }

    char name[16] = "af-stream-1";
    std::vector<uint64_t> sleeps;
    InProcessNetwork net{"mediaagent1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX hx{&session};
};

}  // namespace creationtest
