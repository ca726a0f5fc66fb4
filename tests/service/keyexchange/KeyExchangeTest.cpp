// The requests that keep the two host processes' key caches in step, served
// through post on a session from the other host process (and refused to any
// other peer), with what each passes on to the other process.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "platform/log/EvDebug.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/keyexchange/KeyExchangeMsgs.h"
#include "tests/keys/DataKeyTestKit.h"

namespace zk::test {
namespace {

constexpr int kJob = 900;
constexpr int kOtherJob = 901;
constexpr unsigned long long kTask = 77;
constexpr int kCopy = 100;
constexpr int kKeyedApp = 50;  // client 5's subclient, AES 256

constexpr uint64_t kForgetBackup = 0x0D0000B1, kForgetRestore = 0x0D0000B3, kRemember = 0x0D0000B7,
                   kExchange = 0x0D0001A4, kForgetList = 0x0D0001C4;

class KeyExchange : public DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        ownName = EvDebug::getProcessName();
        zk::clients::resetArMgrClient();
        addClientWithKeys(5, 0, 0, "user words");
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name) VALUES (5, 'client5');"
                               "INSERT INTO APP_Application (id, clientId) VALUES (50, 5)"),
                  0);
        addCopy(kCopy);
        setSubclientProperty(kKeyedApp, "Encryption", "2");
        addJob(kJob, 4, 0);
        addJob(kOtherJob, 4, 0);
    }
    void TearDown() override {
        EvDebug::setProcessName(ownName.c_str());
        zk::clients::resetArMgrClient();
        zk::db::faults::clearAll();
        DataKeyTest::TearDown();
    }

    // Serves one request on the session and hands back its only reply;
    // atReply, when given, reads the reply record while its texts are alive.
    template <class Request>
    SentReply post(uint64_t code, Request& request, bool fromHost = true,
                   const std::function<void(const void*)>& atReply = {}) {
        InProcessNetwork& net = fromHost ? hostNet : clientNet;
        net.clearReplies();
        net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
            if (atReply) atReply(data);
        });
        zksDatabuf buffer{sizeof(Request), sizeof(Request), 0, &request};
        (fromHost ? hostHx : clientHx).post(code, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u) << std::hex << code;
        return net.replies().empty() ? SentReply{} : net.replies().back();
    }

    // An exchange's reply, with the key text it carried.
    struct ExchangeReply {
        uint32_t status = 99;
        std::string encKey;
        bool hasKey = false;
        uint32_t encType = 0, keyLen = 0;
    };
    ExchangeReply exchange(ZKA_ExchangeKeyInfoReq_t request, bool fromHost = true) {
        ExchangeReply out;
        post(kExchange, request, fromHost, [&](const void* data) {
            const auto* reply = static_cast<const ZKA_ExchangeKeyInfoResp_t*>(data);
            out = {reply->status, reply->encKey ? reply->encKey : "", reply->encKey != nullptr, reply->encType,
                   reply->keyLen};
        });
        return out;
    }
    static ZKA_ExchangeKeyInfoReq_t exchangeOf(uint64_t operation, int archFileId, int copyId = kCopy) {
        ZKA_ExchangeKeyInfoReq_t request;
        request.quadrelId = 2;
        request.jobId = kJob;
        request.requestKind = 5;
        request.operation = operation;
        request.archFileId = static_cast<uint64_t>(archFileId);
        request.archCopyId = static_cast<uint64_t>(copyId);
        return request;
    }

    void rememberBackupKey(int archFileId, int copyId) {
        AMEncryptionKey_t key;
        key.encType = 3;
        key.keyLen = 256;
        key.key = Zkc::getRand(32);
        AMEncryption().rememberBackupEncKey({archFileId, copyId, 2}, key);
    }
    static bool backupKeyKept(int archFileId, int copyId) {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        return amhx::keys::backupKeyMap.count({archFileId, copyId, 2}) == 1;
    }
    // A restore key kept for the job, and a pass-phrase for the task.
    void giveRestoreKeys(int jobId, unsigned long long taskId) {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        amhx::keys::restoreKeyMap[jobId].archFileKeys[{1, kCopy, 2}] = AMEncryptionKey_t{3, 256, 0, Zkc::getRand(32)};
        amhx::keys::passPhraseMap[taskId] = "words";
    }
    static bool restoreKeysKept(int jobId) {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        return amhx::keys::restoreKeyMap.count(jobId) == 1;
    }
    static std::string passPhraseOf(unsigned long long taskId) {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        auto it = amhx::keys::passPhraseMap.find(taskId);
        return it == amhx::keys::passPhraseMap.end() ? "(none)" : it->second;
    }

    std::string ownName;
    InProcessNetwork hostNet{"central", InProcessPeer::LocalHostProcess};
    ZkSessionSend hostSession{&hostNet};
    ArchiveManagerHX hostHx{&hostSession};
    InProcessNetwork clientNet{"client5"};
    ZkSessionSend clientSession{&clientNet};
    ArchiveManagerHX clientHx{&clientSession};
};

TEST_F(KeyExchange, ForgetBackupKeyIsPassedOnOnlyByTheClientDaemon) {
    struct Case {
        const char* process;
        bool forwards;
    };
    for (const Case c : {Case{"RuderAdurare", false}, Case{"ZKD", true}}) {
        EvDebug::setProcessName(c.process);
        zk::clients::resetArMgrClient();
        rememberBackupKey(1, kCopy);
        rememberBackupKey(1, kCopy + 1);
        rememberBackupKey(2, kCopy);
        ZKA_ForgetBackupEncKeyReq_t request{1, 2};
        const SentReply reply = post(kForgetBackup, request);
        EXPECT_EQ(reply.code, 0x0D0000B2u);
        EXPECT_FALSE(reply.hasData);
        // Every copy's key of the archive file goes (the request names no copy); other files' stay.
        EXPECT_FALSE(backupKeyKept(1, kCopy)) << c.process;
        EXPECT_FALSE(backupKeyKept(1, kCopy + 1)) << c.process;
        EXPECT_TRUE(backupKeyKept(2, kCopy)) << c.process;

        const auto exchanges = zk::clients::arMgrClientRecord().exchanges;
        ASSERT_EQ(exchanges.size(), c.forwards ? 1u : 0u) << c.process;
        if (!c.forwards) continue;
        EXPECT_EQ(exchanges[0].operation, kExchangeForgetBackupKey);
        EXPECT_EQ(exchanges[0].field3, 5);
        EXPECT_EQ(exchanges[0].archFileId, 1);
        EXPECT_EQ(exchanges[0].archCopyId, 0);
        EXPECT_EQ(exchanges[0].jobId, 0);
        EXPECT_EQ(exchanges[0].quadrelId, 2);
    }
    // The media-management process could not be reached (the stand-in's default): logged, the reply stands.
    EXPECT_TRUE(log.contains("Unable to exchange key info with RuderAdurare."));

    // An archive file id too wide for its column names no kept key: file 1's stays, nothing is passed on.
    zk::clients::resetArMgrClient();
    rememberBackupKey(1, kCopy);
    ZKA_ForgetBackupEncKeyReq_t wide{(uint64_t{1} << 32) | 1, 2};
    const SentReply reply = post(kForgetBackup, wide);
    EXPECT_EQ(reply.code, 0x0D0000B2u);
    EXPECT_FALSE(reply.hasData);
    EXPECT_TRUE(backupKeyKept(1, kCopy));
    EXPECT_TRUE(zk::clients::arMgrClientRecord().exchanges.empty());
    EXPECT_TRUE(log.contains("No key is kept for archFileId [4294967297] quadrelId [2]."));
}

TEST_F(KeyExchange, ForgetRestoreKeysIsPassedOnOnlyByTheMediaManagementProcess) {
    struct Case {
        const char* process;
        bool forwards;
    };
    for (const Case c : {Case{"zkd", false}, Case{"ruderadurare", true}}) {
        EvDebug::setProcessName(c.process);
        zk::clients::resetArMgrClient();
        zk::clients::setRestoreRequestResult(1);
        giveRestoreKeys(kJob, kTask);
        giveRestoreKeys(kOtherJob, kTask + 1);
        ZKA_ForgetRestoreEncKeysReq_t request{kTask, kJob};
        EXPECT_EQ(post(kForgetRestore, request).code, 0x0D0000B4u);
        EXPECT_FALSE(restoreKeysKept(kJob)) << c.process;
        EXPECT_EQ(passPhraseOf(kTask), "(none)") << c.process;
        EXPECT_TRUE(restoreKeysKept(kOtherJob)) << c.process;

        const auto forwarded = zk::clients::arMgrClientRecord().restoreForgets;
        ASSERT_EQ(forwarded.size(), c.forwards ? 1u : 0u) << c.process;
        if (!c.forwards) continue;
        EXPECT_EQ(forwarded[0].jobId, kJob);
        EXPECT_EQ(forwarded[0].taskId, kTask);
    }
    EXPECT_TRUE(log.contains("Unable to send forget info with zkd."));

    // Task 0: the job manager names the job's restore task; when it cannot be
    // read, the job's keys still go and the reply still comes.
    addJob(903, 4, 88);
    giveRestoreKeys(903, 88);
    ZKA_ForgetRestoreEncKeysReq_t byJob{0, 903};
    post(kForgetRestore, byJob);
    EXPECT_EQ(passPhraseOf(88), "(none)");
    giveRestoreKeys(903, 88);
    ASSERT_EQ(catalog.exec("ALTER TABLE JMJobInfo RENAME TO JMJobInfoGone"), 0);
    EXPECT_EQ(post(kForgetRestore, byJob).code, 0x0D0000B4u);
    EXPECT_FALSE(restoreKeysKept(903));
    EXPECT_EQ(passPhraseOf(88), "words");
}

TEST_F(KeyExchange, ForgetListDropsEachJobAndIsNotPassedOn) {
    EvDebug::setProcessName("RuderAdurare");
    giveRestoreKeys(kJob, kTask);
    giveRestoreKeys(kOtherJob, kTask + 1);
    giveRestoreKeys(902, kTask + 2);
    ForgetEncKeyInfo_t entries[2] = {{kJob, 2, kTask}, {kOtherJob, 2, ~0ull}};
    ZKA_ForgetEncKeysReq_t request{2, entries};
    EXPECT_EQ(post(kForgetList, request).code, 0x0D0001C5u);
    EXPECT_FALSE(restoreKeysKept(kJob));
    EXPECT_FALSE(restoreKeysKept(kOtherJob));
    EXPECT_EQ(passPhraseOf(kTask), "(none)");
    EXPECT_EQ(passPhraseOf(kTask + 1), "words");  // the second entry named no task
    EXPECT_TRUE(restoreKeysKept(902));

    ZKA_ForgetEncKeysReq_t none{3, nullptr};
    EXPECT_EQ(post(kForgetList, none).code, 0x0D0001C5u);
    EXPECT_TRUE(restoreKeysKept(902));
    EXPECT_TRUE(zk::clients::arMgrClientRecord().restoreForgets.empty());
}

TEST_F(KeyExchange, RememberedPassPhraseIsPassedOnInPlainTextFromTheMediaManagementProcess) {
    const std::string phrase = "open sesame";
    std::string stored = Zkc::wrapKeyToHex(ZkcBucket(reinterpret_cast<const unsigned char*>(phrase.c_str()),
                                                     phrase.size() + 1),
                                           false);
    std::string empty;
    struct Case {
        const char* process;
        char* text;
        std::string remembered;
        std::vector<std::string> forwarded;
    } cases[] = {{"zkd", stored.data(), phrase, {}},
                 {"RuderAdurare", stored.data(), phrase, {phrase}},
                 {"RuderAdurare", empty.data(), "(none)", {""}},
                 {"RuderAdurare", nullptr, "(none)", {""}}};
    for (const Case& c : cases) {
        EvDebug::setProcessName(c.process);
        zk::clients::resetArMgrClient();
        {
            ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
            amhx::keys::passPhraseMap.clear();
        }
        ZKA_RememberRestorePassPhraseReq_t request{kTask, c.text};
        EXPECT_EQ(post(kRemember, request).code, 0x0D0000B8u);
        EXPECT_EQ(passPhraseOf(kTask), c.remembered) << c.process;
        std::vector<std::string> forwarded;
        for (const auto& sent : zk::clients::arMgrClientRecord().passPhrases) {
            forwarded.push_back(sent.passPhrase);
            EXPECT_EQ(sent.taskId, kTask);
        }
        EXPECT_EQ(forwarded, c.forwarded) << c.process;
    }
    // The client daemon refusing it: logged, the reply and what is remembered here stand.
    zk::clients::resetArMgrClient();
    zk::clients::setRestoreRequestResult(1);
    ZKA_RememberRestorePassPhraseReq_t request{kTask, stored.data()};
    EXPECT_EQ(post(kRemember, request).code, 0x0D0000B8u);
    zk::clients::resetArMgrClient();
    EXPECT_EQ(passPhraseOf(kTask), phrase);
    EXPECT_TRUE(log.contains("Unable to perform remember info with zkd."));
    EXPECT_FALSE(log.contains(phrase));
}

// A pass-phrase text that does not open is logged and dropped, and the requester still gets its one reply.
TEST_F(KeyExchange, PassPhraseThatDoesNotOpenIsAnsweredAndNotRemembered) {
    EvDebug::setProcessName("RuderAdurare");
    std::string tampered = Zkc::wrapKeyToHex(Zkc::getRand(16), false);
    tampered[tampered.size() - 1] = tampered.back() == '0' ? '1' : '0';
    std::string notHex = "zz-not-a-key";
    for (std::string* text : {&tampered, &notHex}) {
        ZKA_RememberRestorePassPhraseReq_t request{kTask, text->data()};
        const SentReply reply = post(kRemember, request);
        EXPECT_EQ(reply.code, 0x0D0000B8u);
        EXPECT_FALSE(reply.hasData);
        EXPECT_EQ(passPhraseOf(kTask), "(none)") << *text;
    }
    EXPECT_TRUE(zk::clients::arMgrClientRecord().passPhrases.empty());
    EXPECT_TRUE(log.contains("the wrapped key is damaged"));
    EXPECT_TRUE(log.contains("not hex text"));
}

TEST_F(KeyExchange, ExchangeHandsOutRestoreKeysInStoredForm) {
    EvDebug::setProcessName("RuderAdurare");
    const ZkcBucket dataKey = Zkc::getRand(32);
    addArchFileCopy(1, kKeyedApp, kCopy, 0, Zkc::wrapKeyToHex(dataKey, false));
    ASSERT_EQ(catalog.exec("UPDATE archFile SET jobId = 1"), 0);

    const ExchangeReply found = exchange(exchangeOf(kExchangeGetRestoreKey, 1));
    EXPECT_EQ(found.status, 0u);
    ASSERT_TRUE(found.hasKey);
    EXPECT_TRUE(Zkc::unWrapKey(found.encKey) == dataKey);
    EXPECT_EQ(found.encType, 3u);
    EXPECT_EQ(found.keyLen, 256u);

    const ExchangeReply missing = exchange(exchangeOf(kExchangeGetRestoreKey, 2));
    EXPECT_EQ(missing.status, 2u);
    EXPECT_FALSE(missing.hasKey);
    EXPECT_TRUE(log.contains("Error in key exchange jobId[900] af[2] copy[100]"));

    // The job's key is kept from the first answer: another job has to read the catalogue.
    ZKA_ExchangeKeyInfoReq_t otherJob = exchangeOf(kExchangeGetRestoreKey, 1);
    otherJob.jobId = kOtherJob;
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "archFileEncryptionInfo");
    const ExchangeReply failed = exchange(otherJob);
    EXPECT_EQ(failed.status, 2u);
    EXPECT_FALSE(failed.hasKey);

    // An id no 32-bit column holds names no archive file, never the one of its low half.
    ZKA_ExchangeKeyInfoReq_t wide = exchangeOf(kExchangeGetRestoreKey, 1);
    wide.archFileId = (1ull << 32) | 1;
    EXPECT_EQ(exchange(wide).status, 2u);
    wide = exchangeOf(kExchangeGetRestoreKey, 1);  // nor the job of its low half, whose key is kept
    wide.jobId += 1ull << 32;
    const ExchangeReply wideJob = exchange(wide);
    EXPECT_EQ(wideJob.status, 2u);
    EXPECT_FALSE(wideJob.hasKey);

    // An operation this side does not know is no error and changes nothing.
    rememberBackupKey(3, kCopy);
    EXPECT_EQ(exchange(exchangeOf(3, 3)).status, 0u);
    EXPECT_TRUE(backupKeyKept(3, kCopy));
}

TEST_F(KeyExchange, ExchangeRemembersAndForgetsBackupKeysByCopy) {
    EvDebug::setProcessName("RuderAdurare");
    const ZkcBucket dataKey = Zkc::getRand(32);
    std::string stored = Zkc::wrapKeyToHex(dataKey, false);
    ZKA_ExchangeKeyInfoReq_t remember = exchangeOf(kExchangeRememberBackupKey, 1);
    remember.requestKind = 4;
    remember.encKey = stored.data();
    remember.encType = 3;
    remember.keyLen = 256;
    EXPECT_EQ(exchange(remember).status, 0u);
    AMEncryptionKey_t found;
    ASSERT_EQ(AMEncryption().getBackupEncKey(kJob, {1, kCopy, 2}, found, true), 0);
    EXPECT_TRUE(found.key == dataKey);
    EXPECT_EQ(found.encType, 3);
    EXPECT_EQ(found.keyLen, 256);
    EXPECT_EQ(found.encKeyId, 0);

    // A key text that does not open, or holds no key, is answered with status 2 and nothing is kept.
    std::string notAKey = "00ff";
    std::string emptyKey = Zkc::wrapKeyToHex(ZkcBucket(), false);
    for (char* text : {notAKey.data(), emptyKey.data(), static_cast<char*>(nullptr)}) {
        ZKA_ExchangeKeyInfoReq_t bad = remember;
        bad.archFileId = 2;
        bad.encKey = text;
        EXPECT_EQ(exchange(bad).status, 2u);
        EXPECT_FALSE(backupKeyKept(2, kCopy));
    }

    rememberBackupKey(1, kCopy + 1);
    EXPECT_EQ(exchange(exchangeOf(kExchangeForgetBackupKey, 1)).status, 0u);
    EXPECT_FALSE(backupKeyKept(1, kCopy));
    EXPECT_TRUE(backupKeyKept(1, kCopy + 1));  // another copy's key stays
}

TEST_F(KeyExchange, ExchangeUnlocksAClientsPrivateKeyForTheJob) {
    EvDebug::setProcessName("RuderAdurare");
    ZKA_ExchangeKeyInfoReq_t unlock = exchangeOf(kExchangeUnlockPrivateKey, 0, 0);
    unlock.clientId = 5;
    setClientProperty(5, "RSA Private Key BPF", "00");  // a later current row: the first by id is read
    EXPECT_EQ(exchange(unlock).status, 0u);
    EXPECT_TRUE(clientPriKeyOf(kJob, 5) == clientKeyPair().privateKey);

    // A client whose private key is missing, and a catalogue that cannot be read.
    ZKA_ExchangeKeyInfoReq_t missingKey = unlock;
    missingKey.jobId = kOtherJob;
    missingKey.clientId = 6;
    setClientProperty(6, "Restore Access", "0");
    setClientProperty(6, "RSA Public Key", Zkc::wrapKeyToHex(clientKeyPair().publicKey, false));
    ASSERT_EQ(catalog.exec("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES (6,"
                           " 'RSA Private Key BPF', '" +
                           protectedForm(zk::crypto::readBuiltInPassPhrase()) + "', 77)"),
              0);  // a retired private key is none
    EXPECT_EQ(exchange(missingKey).status, 2u);
    EXPECT_TRUE(log.contains("Error in exchange key jobId [901] QuadrelId [2] clientId[6] synthFullMode[0] "));

    // A client too wide for its column is never client 5 of its low half.
    ZKA_ExchangeKeyInfoReq_t wide = unlock;
    wide.jobId = kOtherJob;
    wide.clientId = 5 + (1ull << 32);
    EXPECT_EQ(exchange(wide).status, 2u);
    EXPECT_TRUE(clientPriKeyOf(kOtherJob, 5).empty());

    ZKA_ExchangeKeyInfoReq_t failing = unlock;
    failing.jobId = kOtherJob;
    ASSERT_EQ(catalog.exec("ALTER TABLE APP_ClientProp RENAME TO APP_ClientPropGone"), 0);
    EXPECT_EQ(exchange(failing).status, 2u);
    EXPECT_TRUE(clientPriKeyOf(kOtherJob, 5).empty());
}

// A client whose private key opens only with the user's pass-phrase, and no
// pass-phrase given: a synthetic-full job asking in synthetic-full mode gets
// the synthetic-full form opened, another job asking so is refused, and a job
// not asking so goes on without the key.
TEST_F(KeyExchange, ExchangeOpensTheSyntheticFullFormOnlyForASyntheticFullJob) {
    EvDebug::setProcessName("RuderAdurare");
    addClientWithKeys(6, 1, 0, "user words");
    constexpr int kSyntheticFullJob = 910;
    addJob(kSyntheticFullJob, 7, 0);
    const struct {
        int jobId;
        uint64_t synthFullMode;
        uint32_t status;
        bool opened;
    } cases[] = {
        {kSyntheticFullJob, 1, 0, true},
        {kJob, 1, 2, false},
        {kOtherJob, 0, 0, false},
    };
    for (const auto& c : cases) {
        ZKA_ExchangeKeyInfoReq_t unlock = exchangeOf(kExchangeUnlockPrivateKey, 0, 0);
        unlock.jobId = static_cast<uint64_t>(c.jobId);
        unlock.clientId = 6;
        unlock.synthFullMode = c.synthFullMode;
        EXPECT_EQ(exchange(unlock).status, c.status) << c.jobId;
        EXPECT_EQ(clientPriKeyOf(c.jobId, 6) == clientKeyPair().privateKey, c.opened) << c.jobId;
    }
}

// Only the other host process may change or read this process's keys: any
// other peer gets its one reply, and nothing is done or passed on.
TEST_F(KeyExchange, RequestsFromAnyOtherPeerAreAnsweredAndRefused) {
    EvDebug::setProcessName("RuderAdurare");
    rememberBackupKey(1, kCopy);
    giveRestoreKeys(kJob, kTask);
    const ZkcBucket dataKey = Zkc::getRand(32);
    addArchFileCopy(1, kKeyedApp, kCopy, 0, Zkc::wrapKeyToHex(dataKey, false));
    ASSERT_EQ(catalog.exec("UPDATE archFile SET jobId = 1"), 0);

    ZKA_ForgetBackupEncKeyReq_t forgetBackup{1, 2};
    EXPECT_EQ(post(kForgetBackup, forgetBackup, false).code, 0x0D0000B2u);
    ZKA_ForgetRestoreEncKeysReq_t forgetRestore{kTask, kJob};
    EXPECT_EQ(post(kForgetRestore, forgetRestore, false).code, 0x0D0000B4u);
    ForgetEncKeyInfo_t entry{kJob, 2, kTask};
    ZKA_ForgetEncKeysReq_t forgetList{1, &entry};
    EXPECT_EQ(post(kForgetList, forgetList, false).code, 0x0D0001C5u);
    std::string stored = Zkc::wrapKeyToHex(Zkc::getRand(8), false);
    ZKA_RememberRestorePassPhraseReq_t remember{kTask + 1, stored.data()};
    EXPECT_EQ(post(kRemember, remember, false).code, 0x0D0000B8u);

    EXPECT_TRUE(backupKeyKept(1, kCopy));
    EXPECT_TRUE(restoreKeysKept(kJob));
    EXPECT_EQ(passPhraseOf(kTask), "words");
    EXPECT_EQ(passPhraseOf(kTask + 1), "(none)");

    const ExchangeReply restoreKey = exchange(exchangeOf(kExchangeGetRestoreKey, 1), false);
    EXPECT_EQ(restoreKey.status, 2u);
    EXPECT_FALSE(restoreKey.hasKey);
    ZKA_ExchangeKeyInfoReq_t plant = exchangeOf(kExchangeRememberBackupKey, 5);
    std::string planted = Zkc::wrapKeyToHex(dataKey, false);
    plant.encKey = planted.data();
    EXPECT_EQ(exchange(plant, false).status, 2u);
    EXPECT_FALSE(backupKeyKept(5, kCopy));
    ZKA_ExchangeKeyInfoReq_t unlock = exchangeOf(kExchangeUnlockPrivateKey, 0, 0);
    unlock.clientId = 5;
    EXPECT_EQ(exchange(unlock, false).status, 2u);
    EXPECT_TRUE(clientPriKeyOf(kJob, 5).empty());

    const auto record = zk::clients::arMgrClientRecord();
    EXPECT_TRUE(record.exchanges.empty() && record.restoreForgets.empty() && record.passPhrases.empty());
    EXPECT_TRUE(log.contains("Request refused: it did not come from the server's other host process."));
}

// A request too short to read is still answered once.
TEST_F(KeyExchange, ShortRequestsGetTheirOneReply) {
    uint64_t word = 0;
    for (uint64_t code : {kForgetBackup, kForgetRestore, kRemember, kForgetList, kExchange}) {
        hostNet.clearReplies();
        zksDatabuf buffer{4, 4, 0, &word};
        hostHx.post(code, 0, &buffer);
        ASSERT_EQ(hostNet.replies().size(), 1u) << std::hex << code;
        EXPECT_EQ(hostNet.replies()[0].code, code + 1);
    }
    EXPECT_EQ(hostNet.replies()[0].as<ZKA_ExchangeKeyInfoResp_t>().status, 34u);  // the exchange, last above
}

}  // namespace
}  // namespace zk::test
