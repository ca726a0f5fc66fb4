// Restore keys: a stored key opened by each wrap it carries, kept for the
// job; network-only keys made once per job here or asked of the
// media-management process by the client daemon; failures that raise the
// job's events; and the list forms in transfer form.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/log/EvDebug.h"
#include "tests/keys/DataKeyTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

using zk::test::clientKeyPair;
using zk::test::ownerKeyPair;

constexpr int kJob = 900;          // a job the key failures end (type 14)
constexpr int kOtherJob = 901;     // a restore job (type 4)
constexpr int kCopy = 100;
constexpr int kCompany = 9;
constexpr int kKeyedApp = 50;      // subclient with network encryption (mode 2, AES 256)
constexpr int kUnkeyedApp = 51;    // subclient without keys (mode 1)
constexpr int kAes256 = 5;         // key-type code

ArchFileCopyKey_t fileKey(int archFileId) { return {archFileId, kCopy, 2}; }

struct Found {
    int rc;
    AMEncryptionKey_t key;
    bool networkOnly;
};

class RestoreKeys : public zk::test::DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        addProvider(1, 1);  // the built-in provider
        addClientWithKeys(5, 0, 0, "phrase");
        setClientProperty(5, "Company Id", std::to_string(kCompany));
        std::string password;
        ASSERT_EQ(ZKPassword::encrypt("netpw", password), ZKPassword::kOk);
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, client_password) VALUES (5, 'client5', " +
                               quoted(password) + ");"
                               "INSERT INTO APP_Application (id, clientId) VALUES (50, 5), (51, 5);"
                               "INSERT INTO archGroup (id, name) VALUES (10, 'sp10');"
                               "INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (100, 10, 'primary');"
                               "INSERT INTO UMDSProviders (id, domainName) VALUES (9, 'acme')"),
                  0);
        setSubclientProperty(kKeyedApp, "Encryption", "2");
        setSubclientProperty(kKeyedApp, "Encryption Type", "3");
        setSubclientProperty(kKeyedApp, "Encryption Key Length", "256");
        setSubclientProperty(kUnkeyedApp, "Encryption", "1");
        addJob(kJob, 14, 0);
        addJob(kOtherJob, 4, 0);
        giveOwnerPair(kEntityCopy, kCopy);
        giveOwnerPair(kEntityCompany, kCompany);
        zk::clients::resetArMgrClient();
    }

    // An archive file of the subclient with one copy whose stored key is keyText (wrapped as encRSA says).
    void addArchiveFile(int id, int appId, int encRSA, const std::string& keyText, int encKeyId = 0) {
        const int keyType = keyText.empty() ? 0 : kAes256;
        ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, archGroupId, appId, jobId) VALUES (" +
                               std::to_string(id) + ", 2, 10, " + std::to_string(appId) + ", 1);"
                               "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, "
                               "encKey, encKeyId) VALUES (" +
                               std::to_string(id) + ", 2, 100, " + std::to_string(encRSA) + ", " +
                               std::to_string(keyType) + ", " + quoted(keyText) + ", " + std::to_string(encKeyId) +
                               ")"),
                  0);
    }

    Found restoreKey(int archFileId, int jobId = kJob) {
        Found out{0, {}, true};
        out.rc = enc.getRestoreEncKey(jobId, fileKey(archFileId), out.key, out.networkOnly);
        return out;
    }

    static bool keptForJob(int jobId, int archFileId) {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        auto job = amhx::keys::restoreKeyMap.find(jobId);
        return job != amhx::keys::restoreKeyMap.end() && job->second.archFileKeys.count(fileKey(archFileId)) == 1;
    }

    long long jobColumn(const char* column, int jobId) {
        return catalog.scalar(std::string("SELECT ") + column + " FROM JMJobInfo WHERE quadrelId = 2 AND jobId = " +
                              std::to_string(jobId));
    }

    static std::string failureReason(int jobId) {
        zk::db::DBRowValues row;
        EXPECT_EQ(zk::test::queryOneRow(nullptr,
                                        "SELECT failureReason FROM JMJobInfo WHERE jobId = ? AND quadrelId = 2",
                                        {jobId}, row),
                  0);
        return row.empty() ? "" : zk::db::asText(row[0]);
    }

    // Keys leave the server wrapped with the flag off.
    static ZkcBucket fromTransferForm(const char* text) {
        EXPECT_EQ(Zkc::wrapKeyToHex(Zkc::unWrapKey(text), false), text);
        return Zkc::netDecrypt(Zkc::unWrapKey(text), "netpw");
    }

    AMEncryption enc;
};

TEST_F(RestoreKeys, StoredKeyIsOpenedByEachWrapAndKeptForTheJob) {
    const ZkcBucket dataKey = Zkc::getRand(32);
    struct Wrap {
        const char* name;
        int archFileId;
        int encRSA;
    };
    const Wrap wraps[] = {{"plain", 1, 0}, {"client", 2, kEncRSAClient}, {"copy", 3, kEncRSACopy},
                          {"company", 4, kEncRSACompany}};
    for (const Wrap& wrap : wraps) {
        ZkcBucket stored = dataKey;
        int encRSA = 0;
        if (wrap.encRSA == kEncRSAClient) {
            stored = Zkc::encryptDataKey(dataKey, clientKeyPair().publicKey);
            encRSA = kEncRSAClient;
        } else if (wrap.encRSA == kEncRSACopy) {
            ASSERT_EQ(enc.getCopyRSAEncryptedKey(kCopy, stored, encRSA, kJob), 0);
        } else if (wrap.encRSA == kEncRSACompany) {
            ASSERT_EQ(enc.getCompanyRSAEncryptedKey(kCompany, stored, encRSA, kJob), 0);
        }
        ASSERT_EQ(encRSA, wrap.encRSA) << wrap.name;
        addArchiveFile(wrap.archFileId, kKeyedApp, encRSA, Zkc::wrapKeyToHex(stored, false));

        const Found found = restoreKey(wrap.archFileId);
        ASSERT_EQ(found.rc, 0) << wrap.name;
        EXPECT_TRUE(found.key.key == dataKey) << wrap.name;
        EXPECT_EQ(found.key.encType, 3) << wrap.name;
        EXPECT_EQ(found.key.keyLen, 256) << wrap.name;
        EXPECT_FALSE(found.networkOnly) << wrap.name;
        EXPECT_TRUE(keptForJob(kJob, wrap.archFileId)) << wrap.name;
    }

    // Later requests of the job are answered from memory, even with the catalogue's keys gone.
    ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET encKey = 'not a key'"), 0);
    for (const Wrap& wrap : wraps) {
        const Found again = restoreKey(wrap.archFileId);
        EXPECT_EQ(again.rc, 0) << wrap.name;
        EXPECT_TRUE(again.key.key == dataKey) << wrap.name;
    }
    EXPECT_TRUE(log.contains("Restore encKey is found in memory for archFileId [4] quadrelId [2] archCopyId [100]"));
    EXPECT_TRUE(log.events().empty());
}

TEST_F(RestoreKeys, FilesWithoutAStoredKey) {
    addArchiveFile(1, kKeyedApp, 0, "");
    addArchiveFile(2, kUnkeyedApp, 0, "");

    // Network encryption only: a key of the subclient's cipher is made once for the job.
    const Found made = restoreKey(1);
    ASSERT_EQ(made.rc, 0);
    EXPECT_TRUE(made.networkOnly);
    EXPECT_EQ(made.key.encType, 3);
    EXPECT_EQ(made.key.keyLen, 256);
    EXPECT_EQ(made.key.key.getSize(), 32u);
    const Found again = restoreKey(1);
    ASSERT_EQ(again.rc, 0);
    EXPECT_FALSE(again.networkOnly);  // from memory
    EXPECT_TRUE(again.key.key == made.key.key);
    const Found otherJob = restoreKey(1, kOtherJob);
    ASSERT_EQ(otherJob.rc, 0);
    EXPECT_FALSE(otherJob.key.key == made.key.key);

    EXPECT_EQ(restoreKey(2).rc, 1);  // a subclient that writes no key
    EXPECT_EQ(restoreKey(3).rc, 1);  // no such archive file
    EXPECT_FALSE(keptForJob(kJob, 2));
    EXPECT_EQ(restoreKey(1, 0).rc, -1);

    // The subclient's key length in bits sizes the key: one byte at least.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId) VALUES (52, 5), (53, 5)"), 0);
    for (const auto& [app, bits] : {std::pair{52, "8"}, std::pair{53, "0"}}) {
        setSubclientProperty(app, "Encryption", "2");
        setSubclientProperty(app, "Encryption Type", "3");
        setSubclientProperty(app, "Encryption Key Length", bits);
    }
    addArchiveFile(6, 52, 0, "");
    addArchiveFile(7, 53, 0, "");
    const Found oneByte = restoreKey(6);
    ASSERT_EQ(oneByte.rc, 0);
    EXPECT_EQ(oneByte.key.key.getSize(), 1u);
    EXPECT_EQ(restoreKey(7).rc, -1);
    EXPECT_TRUE(log.contains("Error: No key length is set for the network encryption of archFileId [7]."));
}

class ClientDaemon : public RestoreKeys {
protected:
    void SetUp() override {
        RestoreKeys::SetUp();
        ownName = EvDebug::getProcessName();
        EvDebug::setProcessName("ZKD");
        addArchiveFile(1, kKeyedApp, 0, "");
    }
    void TearDown() override {
        EvDebug::setProcessName(ownName.c_str());
        zk::clients::resetArMgrClient();
        RestoreKeys::TearDown();
    }
    std::string ownName;
};

TEST_F(ClientDaemon, NetworkOnlyKeyComesFromTheMediaManagementProcess) {
    const ZkcBucket theirs = Zkc::getRand(32);
    ExchangeKeyInfoRet_t answer;
    answer.encKey = Zkc::wrapKeyToHex(theirs, false);
    answer.encType = 3;
    answer.keyLen = 256;
    zk::clients::setExchangeKeyInfoAnswer(0, answer);

    const Found found = restoreKey(1);
    ASSERT_EQ(found.rc, 0);
    EXPECT_TRUE(found.networkOnly);
    EXPECT_TRUE(found.key.key == theirs);
    EXPECT_EQ(found.key.encType, 3);
    EXPECT_FALSE(keptForJob(kJob, 1));  // the other process keeps it
    const auto exchanges = zk::clients::arMgrClientRecord().exchanges;
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].operation, kExchangeGetRestoreKey);
    EXPECT_EQ(exchanges[0].field3, 5);
    EXPECT_EQ(exchanges[0].jobId, kJob);
    EXPECT_EQ(exchanges[0].archFileId, 1);
    EXPECT_EQ(exchanges[0].archCopyId, kCopy);
    EXPECT_EQ(exchanges[0].quadrelId, 2);
}

TEST_F(ClientDaemon, FailedExchangeIsAFailure) {
    ExchangeKeyInfoRet_t refused;
    refused.status = 2;  // the other process found no key
    struct Case {
        const char* name;
        int result;
        ExchangeKeyInfoRet_t answer;
    } cases[] = {{"unreachable", 1, {}}, {"refused", 0, refused}, {"empty key", 0, {}}};
    for (const Case& c : cases) {
        zk::clients::setExchangeKeyInfoAnswer(c.result, c.answer);
        const Found found = restoreKey(1);
        EXPECT_EQ(found.rc, -1) << c.name;
        EXPECT_TRUE(found.key.key.empty()) << c.name;
        EXPECT_FALSE(keptForJob(kJob, 1)) << c.name;
    }
    EXPECT_TRUE(log.contains("Unable to exchange key info with RuderAdurare."));
}

TEST_F(RestoreKeys, KeysThatDoNotOpenRaiseTheJobsEventsAndEndIt) {
    const ZkcBucket wrapped = Zkc::encryptDataKey(Zkc::getRand(32), ownerKeyPair().publicKey);
    const std::string text = Zkc::wrapKeyToHex(wrapped, false);
    addArchiveFile(1, kKeyedApp, kEncRSACompany, text);
    addArchiveFile(2, kKeyedApp, kEncRSACopy, text);
    addArchiveFile(3, kKeyedApp, kEncRSAClient, text);
    ASSERT_EQ(catalog.exec("UPDATE ArchCompanyEncProperties SET MasterKeyId = 'gone';"
                           "UPDATE ArchCopyEncProperties SET MasterKeyId = 'gone';"
                           "UPDATE APP_ClientProp SET attrVal = '7' WHERE attrName = 'Restore Access'"),
              0);
    // Jobs 900 and 901 of deployment 1, ahead in the key, are of the other type: neither is read nor changed.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobInfo (jobId, quadrelId, opType, taskLinkID)"
                           " VALUES (900, 1, 4, 77), (901, 1, 14, 78)"),
              0);
    const auto untouched = [this] {
        return catalog.scalar("SELECT COUNT(*) FROM JMJobInfo WHERE quadrelId = 1 AND state = 0 AND pendingCause = 0"
                              " AND COALESCE(failureReason, '') = ''");
    };
    struct Case {
        int archFileId;
        int messageId;
        const char* reason;  // the pending cause's arguments
    } cases[] = {{1, 0x0D0000D1, ""}, {2, 0x0D0000AB, "2; sp10; primary"}, {3, 0x0D00002D, "3; client5"}};
    for (const Case& c : cases) {
        log.clear();
        ASSERT_EQ(catalog.exec("UPDATE JMJobInfo SET state = 0, pendingCause = 0, failureReason = ''"), 0);
        EXPECT_EQ(restoreKey(c.archFileId).rc, -1) << c.archFileId;
        EXPECT_TRUE(eventRaised(c.messageId)) << c.archFileId;
        EXPECT_EQ(jobColumn("pendingCause", kJob), c.messageId) << c.archFileId;
        EXPECT_EQ(failureReason(kJob), c.reason) << c.archFileId;
        EXPECT_EQ(jobColumn("state", kJob), 2) << c.archFileId;  // a job of type 14 is ended
        EXPECT_FALSE(keptForJob(kJob, c.archFileId)) << c.archFileId;
        EXPECT_EQ(untouched(), 2) << c.archFileId;
    }

    // A restore job goes on; a stored text that is no key sets the exception's pending cause.
    addArchiveFile(4, kKeyedApp, 0, "not a key");
    EXPECT_EQ(restoreKey(3, kOtherJob).rc, -1);
    EXPECT_EQ(jobColumn("state", kOtherJob), 0);
    EXPECT_EQ(restoreKey(4, kOtherJob).rc, -1);
    EXPECT_EQ(jobColumn("pendingCause", kOtherJob), 0x0D0000C3);
    EXPECT_EQ(untouched(), 2);

    // A copy key failure whose storage policy, then copy, cannot be named
    // raises no event of it and ends no job.
    const struct {
        const char* gone;
        const char* line;
    } unnamed[] = {
        {"DELETE FROM archGroup WHERE id = 10",
         "Error: Failed to get storage policy name for copy [100] from Hubrix database"},
        {"DELETE FROM archGroupCopy WHERE id = 100", "Error: Failed to get copy [100] name from Hubrix database"},
    };
    for (const auto& c : unnamed) {
        SCOPED_TRACE(c.gone);
        log.clear();
        ASSERT_EQ(catalog.exec(std::string(c.gone) + "; UPDATE JMJobInfo SET state = 0"), 0);
        EXPECT_EQ(restoreKey(2).rc, -1);
        EXPECT_FALSE(eventRaised(0x0D0000AB));
        EXPECT_EQ(jobColumn("state", kJob), 0);
        EXPECT_TRUE(log.contains(c.line));
    }
}

// Stands in for the look-up of the archive file's key while another request
// of the job keeps a network-only key of its own for the same file.
zk::db::ProcBody realFileInfo = nullptr;
AMEncryptionKey_t keptMeanwhile;
int fileInfoWhileAnotherKeeps(zk::db::ProcCall& call) {
    {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        amhx::keys::restoreKeyMap[kJob].archFileKeys[fileKey(3)] = keptMeanwhile;
    }
    return realFileInfo(call);
}

// The job uses one network-only key per file: the one kept first stands.
TEST_F(RestoreKeys, ANetworkOnlyKeyKeptMeanwhileByTheJobWins) {
    addArchiveFile(3, kKeyedApp, 0, "");
    keptMeanwhile.key = Zkc::getRand(32);
    keptMeanwhile.encType = 3;
    keptMeanwhile.keyLen = 256;
    realFileInfo = zk::db::replaceProcedure("archFileEncryptionInfo", &fileInfoWhileAnotherKeeps);
    const Found found = restoreKey(3);
    zk::db::replaceProcedure("archFileEncryptionInfo", realFileInfo);
    EXPECT_EQ(found.rc, 0);
    EXPECT_TRUE(found.networkOnly);
    EXPECT_TRUE(found.key.key == keptMeanwhile.key);
    EXPECT_EQ(found.key.encType, 3);
    EXPECT_EQ(found.key.keyLen, 256);
    EXPECT_TRUE(log.contains("Restore key is retrieved from memory for archFileId [3] quadrelId [2] archCopyId [100]."));
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    EXPECT_TRUE(amhx::keys::restoreKeyMap[kJob].archFileKeys[fileKey(3)].key == keptMeanwhile.key);
}

TEST_F(RestoreKeys, UnknownWrapIsNoKey) {
    // Bits that name no key this server opens: the bytes are no data key.
    addArchiveFile(1, kKeyedApp, 0x8, Zkc::wrapKeyToHex(Zkc::getRand(32), false));
    EXPECT_EQ(restoreKey(1).rc, -1);
    EXPECT_FALSE(keptForJob(kJob, 1));
}

// A list entry as the receiving client reads it: its key opened with the
// client's network password (empty when the entry carries no text).
struct Seen70 {
    int64_t archFileId, encType, keyLen;
    ZkcBucket key;
    bool operator==(const Seen70&) const = default;
};
struct Seen110 {
    uint64_t encKeyId;
    int64_t encType, keyLen;
    ZkcBucket key;
    std::vector<uint64_t> archFileIds;
    bool operator==(const Seen110&) const = default;
};
void PrintTo(const Seen70& e, std::ostream* out) {
    *out << "{archFileId " << e.archFileId << ", encType " << e.encType << ", keyLen " << e.keyLen << ", key "
         << Zkc::bin2hex(e.key) << "}";
}
void PrintTo(const Seen110& e, std::ostream* out) {
    *out << "{encKeyId " << e.encKeyId << ", encType " << e.encType << ", keyLen " << e.keyLen << ", key "
         << Zkc::bin2hex(e.key) << ", archFileIds";
    for (uint64_t id : e.archFileIds) *out << " " << id;
    *out << "}";
}

class RestoreKeyLists : public RestoreKeys {
protected:
    void SetUp() override {
        RestoreKeys::SetUp();
        dataKey = Zkc::getRand(32);
        plainText = Zkc::wrapKeyToHex(dataKey, false);
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, client_password) VALUES (6, 'client6', '')"), 0);
    }

    static ZkcBucket opened(const char* text) { return text ? fromTransferForm(text) : ZkcBucket(); }
    static Seen70 seen(const ZKA_AfileEncKey_t& e) { return {e.archFileId, e.encType, e.keyLen, opened(e.encKey)}; }
    static Seen110 seen(const ZKA_EncKeyAFiles_t& e) {
        return {e.encKeyId, e.encType, e.keyLen, opened(e.encKey), filesOf(e)};
    }
    // The whole reply: its flags and status, then every entry field by field.
    template <class Entry, class Seen>
    static void expectReply(const ZKA_GetAfileEncKeyListResp<Entry>& reply, uint64_t flags, uint64_t status,
                            const std::vector<Seen>& entries) {
        EXPECT_EQ(reply.flags, flags);
        EXPECT_EQ(reply.status, status);
        ASSERT_EQ(reply.numKeys, entries.size());
        EXPECT_EQ(reply.keys == nullptr, entries.empty());
        for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(seen(reply.keys[i]), entries[i]) << "entry " << i;
    }

    template <int Form>
    ZKA_GetAfileEncKeyListReq<Form> listRequest(std::vector<uint64_t>& files, const char* client = "client5") {
        ZKA_GetAfileEncKeyListReq<Form> request;
        request.jobId = kJob;
        request.opType = 4;
        request.archCopyId = kCopy;
        request.quadrelId = 2;
        request.numArchFiles = static_cast<uint32_t>(files.size());
        request.archFileIds = files.data();
        request.clientName = const_cast<char*>(client);
        return request;
    }

    static std::vector<uint64_t> filesOf(const ZKA_EncKeyAFiles_t& entry) {
        if (entry.archFileIds == nullptr) return {};
        return {entry.archFileIds, entry.archFileIds + entry.numArchFiles};
    }

    ZkcBucket dataKey;
    std::string plainText;
};

TEST_F(RestoreKeyLists, List70InTransferForm) {
    addArchiveFile(1, kKeyedApp, 0, plainText);
    addArchiveFile(2, kUnkeyedApp, 0, "");
    addArchiveFile(3, kKeyedApp, 0, "");  // network encryption only
    std::vector<uint64_t> files{1, 2, 3};
    auto request = listRequest<70>(files);
    ZKA_GetAfileEncKey70Resp_t reply;
    EXPECT_EQ(enc.getRestoreEncKey(&request, &reply), 0);
    const ZkcBucket networkOnly = restoreKey(3).key.key;  // the key made for the job, kept
    ASSERT_FALSE(networkOnly.empty());
    expectReply(reply, kEncKeyReplyNetworkOnly, 0,
                std::vector<Seen70>{{1, 3, 256, dataKey}, {2, 0, 0, {}}, {3, 3, 256, networkOnly}});
    releaseEncKeyEntries(reply);

    // One archive file into a 110 reply: a key made for another job is marked network-only too.
    ZKA_GetAfileEncKey110Resp_t one;
    AMEncryptionKey_t key;
    bool made = false;
    EXPECT_EQ(enc.getRestoreEncKey(kOtherJob, fileKey(3), key, made, const_cast<char*>("client5"), &one), 0);
    EXPECT_TRUE(made);
    expectReply(one, kEncKeyReplyNetworkOnly, 0, std::vector<Seen110>{{0, 3, 256, key.key, {3}}});
    releaseEncKeyEntries(one);
}

// A client without a network password, or with an empty one, gets no key in any form.
TEST_F(RestoreKeyLists, NoKeyGoesOutWithoutANetworkPassword) {
    addArchiveFile(1, kKeyedApp, 0, plainText);
    std::vector<uint64_t> files{1};
    for (const char* client : {"nobody", "client6"}) {
        SCOPED_TRACE(client);
        auto request70 = listRequest<70>(files, client);
        ZKA_GetAfileEncKey70Resp_t reply70;
        EXPECT_EQ(enc.getRestoreEncKey(&request70, &reply70), 2);
        expectReply(reply70, 0, 2, std::vector<Seen70>{});

        auto request110 = listRequest<110>(files, client);
        ZKA_GetAfileEncKey110Resp_t reply110;
        EXPECT_EQ(enc.getRestoreEncKey(&request110, &reply110), 2);
        expectReply(reply110, 0, 2, std::vector<Seen110>{});

        ZKA_GetAfileEncKey110Resp_t one;
        AMEncryptionKey_t key;
        bool networkOnly = false;
        EXPECT_EQ(enc.getRestoreEncKey(kJob, fileKey(1), key, networkOnly, const_cast<char*>(client), &one), 2);
        expectReply(one, 0, 2, std::vector<Seen110>{});
        EXPECT_TRUE(log.contains(std::string("Failed to retrieve network password for client ") + client));
    }
}

TEST_F(RestoreKeyLists, FailedListLeavesNoEntriesItAllocated) {
    addArchiveFile(1, kKeyedApp, 0, plainText);
    addArchiveFile(2, kKeyedApp, 0x8, plainText);  // does not open
    std::vector<uint64_t> files{1, 2};
    auto request = listRequest<70>(files);
    ZKA_GetAfileEncKey70Resp_t reply;
    EXPECT_EQ(enc.getRestoreEncKey(&request, &reply), -1);
    EXPECT_EQ(reply.numKeys, 0u);
    EXPECT_EQ(reply.keys, nullptr);
    EXPECT_TRUE(log.contains("Error: Failed to get restore key for job [900], archfile [2], archCopy [100]"));

    // The caller's own entries stay the caller's.
    ZKA_GetAfileEncKey110Resp_t given;
    given.keys = static_cast<ZKA_EncKeyAFiles_t*>(std::calloc(2, sizeof(ZKA_EncKeyAFiles_t)));
    given.numKeys = 2;
    auto request110 = listRequest<110>(files);
    EXPECT_EQ(enc.getRestoreEncKey(&request110, &given), -1);
    ASSERT_EQ(given.numKeys, 2u);
    EXPECT_TRUE(fromTransferForm(given.keys[0].encKey) == dataKey);
    releaseEncKeyEntries(given);

    // One archive file whose key does not open: the caller's reply stays empty.
    ZKA_GetAfileEncKey110Resp_t one;
    AMEncryptionKey_t key;
    bool networkOnly = false;
    EXPECT_EQ(enc.getRestoreEncKey(kJob, fileKey(2), key, networkOnly, const_cast<char*>("client5"), &one), -1);
    expectReply(one, 0, 0, std::vector<Seen110>{});
    EXPECT_TRUE(log.contains("Error: Failed to get restore key job [900]."));

    // Too few entries for the list, or no password for the client: nothing is looked up.
    given.keys = static_cast<ZKA_EncKeyAFiles_t*>(std::calloc(1, sizeof(ZKA_EncKeyAFiles_t)));
    given.numKeys = 1;
    EXPECT_EQ(enc.getRestoreEncKey(&request110, &given), 2);
    EXPECT_EQ(given.keys[0].encKey, nullptr);
    releaseEncKeyEntries(given);
    auto stranger = listRequest<70>(files, "nobody");
    EXPECT_EQ(enc.getRestoreEncKey(&stranger, &reply), 2);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.keys, nullptr);
}

// A key kept for the job that cannot be put in transfer form, the deployment's
// key file gone meanwhile: a key failure, and no entry goes out.
TEST_F(RestoreKeyLists, AKeyThatCannotBeSentIsAKeyFailure) {
    addArchiveFile(1, kKeyedApp, 0, plainText);
    ASSERT_EQ(restoreKey(1).rc, 0);
    ASSERT_TRUE(keptForJob(kJob, 1));
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/gone.key");
    std::vector<uint64_t> files{1};
    auto request70 = listRequest<70>(files);
    ZKA_GetAfileEncKey70Resp_t reply70;
    EXPECT_EQ(enc.getRestoreEncKey(&request70, &reply70), amhx::kStatusKeyFailed);
    expectReply(reply70, 0, amhx::kStatusKeyFailed, std::vector<Seen70>{});
    auto request110 = listRequest<110>(files);
    ZKA_GetAfileEncKey110Resp_t reply110;
    EXPECT_EQ(enc.getRestoreEncKey(&request110, &reply110), amhx::kStatusKeyFailed);
    expectReply(reply110, 0, amhx::kStatusKeyFailed, std::vector<Seen110>{});
    ZKA_GetAfileEncKey110Resp_t one;
    AMEncryptionKey_t key;
    bool networkOnly = false;
    EXPECT_EQ(enc.getRestoreEncKey(kJob, fileKey(1), key, networkOnly, const_cast<char*>("client5"), &one),
              amhx::kStatusKeyFailed);
    expectReply(one, 0, amhx::kStatusKeyFailed, std::vector<Seen110>{});
    EXPECT_TRUE(log.contains("Failed to encrypt key using network password for client client5. Error[cannot read the "
                             "built-in pass-phrase file"));
}

// An id too wide for its column names no archive file copy: no key goes out,
// never that of file 1 of deployment 2 on copy 100 for job 900.
TEST_F(RestoreKeyLists, IdsTooWideForTheirColumnsGetNoKey) {
    addArchiveFile(1, kKeyedApp, 0, plainText);
    constexpr uint64_t kHigh = 1ull << 32;
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        std::vector<uint64_t> files{w == 0 ? kHigh + 1 : 1};
        auto request = listRequest<70>(files);
        if (w == 1) request.archCopyId += kHigh;
        if (w == 2) request.quadrelId += kHigh;
        if (w == 3) request.jobId += kHigh;
        ZKA_GetAfileEncKey70Resp_t reply;
        EXPECT_EQ(enc.getRestoreEncKey(&request, &reply), -1);
        EXPECT_EQ(reply.keys, nullptr);
    }
    EXPECT_TRUE(log.contains("Error: An id of archive file [4294967297] does not fit its column."));
}

TEST_F(RestoreKeyLists, List110NamesEveryFileOfASharedKeyOnce) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeys (encKeyId, quadrelId, archCopyId, clientId, encRSA, encKeyType, "
                           "encKey) VALUES (40, 2, 100, 5, 0, 5, " + quoted(plainText) + ")"),
              0);
    for (int id : {7, 8, 9, 10}) addArchiveFile(id, kKeyedApp, 0, "", 40);
    addArchiveFile(11, kKeyedApp, 0, plainText);
    std::vector<uint64_t> files{7, 8, 9, 11};
    auto request = listRequest<110>(files);
    ZKA_GetAfileEncKey110Resp_t reply;
    EXPECT_EQ(enc.getRestoreEncKey(&request, &reply), 0);
    expectReply(reply, 0, 0,
                std::vector<Seen110>{{40, 3, 256, dataKey, {7, 8, 9, 10}}, {40, 3, 256, dataKey, {8}},
                                     {40, 3, 256, dataKey, {9}}, {0, 3, 256, dataKey, {11}}});
    for (int i : {1, 2}) EXPECT_STREQ(reply.keys[i].encKey, reply.keys[0].encKey) << i;
    releaseEncKeyEntries(reply);

    // One archive file into a 110 reply, with the others that share its key.
    AMEncryptionKey_t key;
    bool networkOnly = true;
    EXPECT_EQ(enc.getRestoreEncKey(kJob, fileKey(8), key, networkOnly, const_cast<char*>("client5"), &reply), 0);
    expectReply(reply, 0, 0, std::vector<Seen110>{{40, 3, 256, dataKey, {8, 7, 9, 10}}});

    // One archive file of a subclient that writes no key, into the same reply: its entry names it alone
    // with no text, nothing of the earlier answer left in it, and the answer says there is no key.
    addArchiveFile(61, kUnkeyedApp, 0, "");
    EXPECT_EQ(enc.getRestoreEncKey(kJob, fileKey(61), key, networkOnly, const_cast<char*>("client5"), &reply), 1);
    ASSERT_NE(reply.keys, nullptr);
    EXPECT_EQ(reply.keys[0].encKey, nullptr);
    ASSERT_EQ(reply.keys[0].numArchFiles, 1u);
    EXPECT_EQ(reply.keys[0].archFileIds[0], 61u);
    releaseEncKeyEntries(reply);

    // The sharing files cannot be read: the database's result, nothing left allocated.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "archGetArchFileListByEncKeyId");
    EXPECT_EQ(enc.getRestoreEncKey(&request, &reply), 2019);
    EXPECT_EQ(reply.keys, nullptr);
    EXPECT_TRUE(log.contains("archFileGetArchFileListByEncKeyId failed for encKeyId[40], archFileId [7]"));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "archGetArchFileListByEncKeyId");
    EXPECT_EQ(enc.getRestoreEncKey(kJob, fileKey(9), key, networkOnly, const_cast<char*>("client5"), &reply), 2019);
    EXPECT_EQ(reply.keys, nullptr);
}

}  // namespace
