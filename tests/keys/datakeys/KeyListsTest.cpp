// The key lists of the 70 and 110 data-key requests: stored keys read in
// batches of 20, opened by their wraps and sent under the receiving client's
// network password; network-only keys made once per archive file copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/keys/DataKeyTestKit.h"

namespace {

using zk::test::clientKeyPair;
using zk::test::ownerKeyPair;

constexpr int kCopy = 100;
constexpr const char* kNetPassword = "net-secret";
const ZkcBucket kDummy("FOHBG_BURVPV_BTRJRQQERX", 24);

// A list request for ids and its reply with an entry per id, released at the end.
template <class Request, class Reply>
struct KeyListCall {
    KeyListCall(std::vector<uint64_t> list, uint64_t opType, const char* client = "ma7") : ids(std::move(list)) {
        request.jobId = 70;
        request.opType = opType;
        request.archCopyId = kCopy;
        request.quadrelId = 2;
        request.numArchFiles = static_cast<uint32_t>(ids.size());
        request.archFileIds = ids.data();
        request.clientName = const_cast<char*>(client);
        reply.numKeys = request.numArchFiles;
        reply.keys = static_cast<decltype(reply.keys)>(std::calloc(ids.size() + 1, sizeof(*reply.keys)));
    }
    ~KeyListCall() { releaseEncKeyEntries(reply); }
    std::vector<uint64_t> ids;
    Request request;
    Reply reply;
};
using List70 = KeyListCall<ZKA_GetAfileEncKey70Req_t, ZKA_GetAfileEncKey70Resp_t>;
using List110 = KeyListCall<ZKA_GetAfileEncKey110Req_t, ZKA_GetAfileEncKey110Resp_t>;

// A key in transfer form: every key leaves the server wrapped with the flag off.
ZkcBucket received(const char* text) {
    if (!text) return {};
    const ZkcBucket wrapped = Zkc::unWrapKey(text);
    EXPECT_EQ(Zkc::wrapKeyToHex(wrapped, false), text);
    return Zkc::netDecrypt(wrapped, kNetPassword);
}

class KeyLists : public zk::test::DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        addProvider(1, 1);  // the built-in provider
        addCopy(kCopy);
        giveOwnerPair(kEntityCopy, kCopy);
        giveOwnerPair(kEntityCompany, 9);
        addClientWithKeys(5, 0, 0, "user words");  // subclient 50, of company 9
        setClientProperty(5, "Company Id", "9");
        addClientWithKeys(6, 1, 0, "user words");  // subclient 60: restore needs the user's pass-phrase
        std::string password;
        ASSERT_EQ(ZKPassword::encrypt(kNetPassword, password), ZKPassword::kOk);
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId) VALUES (50, 5), (60, 6);"
                               "INSERT INTO APP_Client (id, name, net_hostname, client_password) VALUES "
                               "(1, 'ma1', 'ma1.example.com', " + quoted(password) + "), "
                               "(7, 'ma7', 'ma7.example.com', " + quoted(password) + "), "
                               "(8, 'ma8', 'ma8.example.com', '')"),
                  0);
    }

    // Archive file id of subclient appId with its copy on kCopy holding key under the encRSA wraps (AES 256).
    void addFile(int id, int appId, int encRSA, const ZkcBucket& key, int encKeyId = 0) {
        const std::string text = key.empty() ? "" : Zkc::wrapKeyToHex(key, false);
        ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, appId) VALUES (" + std::to_string(id) + ", 2, " +
                               std::to_string(appId) + "); INSERT INTO archFileCopy (archFileId, quadrelId, "
                               "archCopyId, encRSA, encKeyType, encKey, encKeyId) VALUES (" +
                               std::to_string(id) + ", 2, " + std::to_string(kCopy) + ", " + std::to_string(encRSA) +
                               ", " + (key.empty() && encKeyId == 0 ? "0" : "5") + ", " + quoted(text) + ", " +
                               std::to_string(encKeyId) + ")"),
                  0);
    }
    static ZkcBucket wrapped(const ZkcBucket& key, const ZkcBucket& publicKey) {
        return Zkc::encryptDataKey(key, publicKey);
    }

    ZkcBucket plainKey = Zkc::getRand(32), clientKey = Zkc::getRand(32), copyKey = Zkc::getRand(32),
              userKey = Zkc::getRand(32), companyKey = Zkc::getRand(32);
    AMEncryption enc;
};

TEST_F(KeyLists, StoredKeysAreOpenedByTheirWraps) {
    addFile(1, 50, 0, plainKey);
    addFile(2, 50, kEncRSAClient, wrapped(clientKey, clientKeyPair().publicKey));
    addFile(3, 50, kEncRSACopy, wrapped(copyKey, ownerKeyPair().publicKey));
    addFile(4, 50, 0, plainKey);  // no key: the type says none, whatever text was left
    ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET encKeyType = 0 WHERE archFileId = 4"), 0);
    addFile(5, 60, kEncRSAClient, wrapped(userKey, clientKeyPair().publicKey));
    addFile(6, 50, kEncRSACompany, wrapped(companyKey, ownerKeyPair().publicKey));
    for (uint64_t opType : {12, 6}) {
        SCOPED_TRACE(opType);
        List70 list({1, 2, 3, 4, 5, 6}, opType);
        ASSERT_EQ(enc.getArchFileEncKey(&list.request, &list.reply), 0);
        const ZkcBucket expected[] = {plainKey, clientKey,  copyKey, ZkcBucket(), opType == 6 ? kDummy : userKey,
                                      companyKey};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(list.reply.keys[i].archFileId, static_cast<int64_t>(i + 1));
            EXPECT_EQ(received(list.reply.keys[i].encKey), expected[i]) << i;
            EXPECT_EQ(list.reply.keys[i].encType, i == 3 ? 0 : 3) << i;
            EXPECT_EQ(list.reply.keys[i].keyLen, i == 3 ? 0 : 256) << i;
        }
        EXPECT_EQ(list.reply.status, 0u);
        // The 110 form: the same keys, each entry naming its own archive file;
        // for a client named by its host name, client 1.
        List110 list110({1, 2, 3, 4, 5, 6}, opType, "ma1.example.com");
        ASSERT_EQ(enc.getArchFileEncKey(&list110.request, &list110.reply), 0);
        for (size_t i = 0; i < 6; ++i) {
            const ZKA_EncKeyAFiles_t& entry = list110.reply.keys[i];
            EXPECT_EQ(received(entry.encKey), expected[i]) << i;
            EXPECT_EQ(entry.encKeyId, 0u) << i;
            EXPECT_EQ(entry.encType, i == 3 ? 0 : 3) << i;
            EXPECT_EQ(entry.keyLen, i == 3 ? 0 : 256) << i;
            ASSERT_EQ(entry.numArchFiles, 1u) << i;
            EXPECT_EQ(entry.archFileIds[0], i + 1) << i;
        }
    }
    EXPECT_TRUE(log.contains("Successfully retrieved encryption keys for archFileId [1 ,2 ,3 ,4 ,5 ,6] quadrelId [2] "
                             "archCopyId [100]"));
    // The company's private key is kept with the request's job alone.
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    ASSERT_EQ(amhx::keys::restoreKeyMap.size(), 1u);
    EXPECT_EQ(amhx::keys::restoreKeyMap.begin()->first, 70);
    EXPECT_EQ(amhx::keys::restoreKeyMap.begin()->second.companyPriKeys.count(9), 1u);
}

// Stands in for the cursor's body, counting the archive files of each batch.
zk::db::ProcBody realCursor = nullptr;
std::vector<size_t> batchSizes;
int countingCursor(zk::db::ProcCall& call) {
    const std::string list = call.textInput(0);
    size_t ids = 1;
    for (size_t at = list.find("UNION ALL"); at != std::string::npos; at = list.find("UNION ALL", at + 1)) ++ids;
    batchSizes.push_back(ids);
    return realCursor(call);
}

TEST_F(KeyLists, ListsAreReadInBatchesOfTwenty) {
    std::vector<uint64_t> ids;
    for (int id = 1; id <= 45; ++id) {
        addFile(id, 50, 0, plainKey);
        ids.push_back(static_cast<uint64_t>(id));
    }
    batchSizes.clear();
    realCursor = zk::db::replaceProcedure("archFileEncKeyCursor", &countingCursor);
    List70 list(ids, 12);
    const int rc = enc.getArchFileEncKey(&list.request, &list.reply);
    zk::db::replaceProcedure("archFileEncKeyCursor", realCursor);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(batchSizes, (std::vector<size_t>{20, 20, 5}));
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(list.reply.keys[i].archFileId, static_cast<int64_t>(ids[i]));
        EXPECT_EQ(received(list.reply.keys[i].encKey), plainKey);
    }
}

TEST_F(KeyLists, ListFailures) {
    addFile(1, 50, 0, plainKey);
    addFile(2, 50, 0, plainKey);
    addFile(3, 50, kEncRSACopy, wrapped(copyKey, clientKeyPair().publicKey));  // not under the copy's pair
    {
        List70 list({1, 99, 2}, 12);  // 99 has no copy here: the batch comes back short
        EXPECT_EQ(enc.getArchFileEncKey(&list.request, &list.reply), -1);
        EXPECT_NE(list.reply.keys[1].encKey, nullptr);
        EXPECT_EQ(list.reply.keys[2].encKey, nullptr);
        EXPECT_TRUE(log.contains("Error: ArchFileEncKeyCursor returned [2] rows for the last [3] archFileId "
                                 "[1 ,99 ,2] quadrelId [2] archCopyId [100]"));
    }
    {
        List70 list({1, 3}, 12);
        EXPECT_EQ(enc.getArchFileEncKey(&list.request, &list.reply), -1);
        EXPECT_TRUE(log.contains("Unable to decrypt using copy[100] Private key for archFileId [3] quadrelId [2] "
                                 "archCopyId [100]."));
    }
    // Under the client's pair, not the company's; a stored text that is no key.
    addFile(4, 50, kEncRSACompany, wrapped(companyKey, clientKeyPair().publicKey));
    addFile(5, 50, 0, plainKey);
    ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET encKey = 'no key' WHERE archFileId = 5"), 0);
    const struct {
        uint64_t id;
        const char* line;
    } unopened[] = {
        {4, "Unable to decrypt using company Private key for archFileId [4] quadrelId [2] archCopyId [100]."},
        {5, "AF[5] copy[100] Err["},
    };
    for (const auto& c : unopened) {
        SCOPED_TRACE(c.id);
        List110 list({1, c.id}, 12);
        EXPECT_EQ(enc.getArchFileEncKey(&list.request, &list.reply), -1);
        EXPECT_EQ(list.reply.keys[1].encKey, nullptr);
        EXPECT_TRUE(log.contains(c.line));
    }
    {  // a reply with fewer entries than the list has files is left alone
        List70 list70({1, 2}, 12);
        List110 list110({1, 2}, 12);
        list70.reply.numKeys = list110.reply.numKeys = 1;
        EXPECT_EQ(enc.getArchFileEncKey(&list70.request, &list70.reply), -1);
        EXPECT_EQ(enc.getArchFileEncKey(&list110.request, &list110.reply), -1);
        EXPECT_EQ(list70.reply.keys[0].encKey, nullptr);
        EXPECT_EQ(list110.reply.keys[0].encKey, nullptr);
        EXPECT_TRUE(log.contains("Error: The reply has [1] entries for [2] archive files."));
    }
    {  // a count without its id array names no archive file: nothing is read past it
        List70 list70({1, 2}, 12);
        List110 list110({1, 2}, 12);
        list70.request.archFileIds = nullptr;
        list110.request.archFileIds = nullptr;
        EXPECT_EQ(enc.getArchFileEncKey(&list70.request, &list70.reply), 0);
        EXPECT_EQ(enc.getArchFileEncKey(&list110.request, &list110.reply), 0);
        EXPECT_EQ(list70.reply.keys[0].encKey, nullptr);
        EXPECT_EQ(list110.reply.keys[0].archFileIds, nullptr);
    }
    {
        List110 list({1}, 12);
        zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archFileEncKeyCursor");
        EXPECT_EQ(enc.getArchFileEncKey(&list.request, &list.reply), 2001);
        EXPECT_TRUE(log.contains("ArchFileEncKeyCursor failed for archFileId [1] quadrelId [2] archCopyId [100]"));
    }
    {  // the copy's master key out of reach: the failure is reported for the request's job
        {
            ZkCriticalSectionLock hold(&amhx::keys::copyMapCsec);
            amhx::keys::copyPriKeyMap.clear();
        }
        ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET MasterKeyId = 'gone', LastValidatedTime = 0"), 0);
        List70 list({3}, 12);
        EXPECT_EQ(enc.getArchFileEncKey(&list.request, &list.reply), -1);
        ASSERT_FALSE(log.events().empty());
        for (const auto& event : log.events()) EXPECT_EQ(event.jobId, 70);
    }
    for (const char* client : {"ma8", "nobody"}) {  // an empty password, no client
        List70 list70({1}, 12, client);
        EXPECT_EQ(enc.getArchFileEncKey(&list70.request, &list70.reply), 2);
        EXPECT_EQ(list70.reply.status, 2u);
        EXPECT_EQ(list70.reply.keys[0].archFileId, 0);
        List110 list110({1}, 6, client);
        EXPECT_EQ(enc.getNetworkOnlyEncryptionKey(&list110.request, &list110.reply), 2);
        EXPECT_EQ(list110.reply.status, 2u);
        List110 stored110({1}, 12, client);
        EXPECT_EQ(enc.getArchFileEncKey(&stored110.request, &stored110.reply), 2);
        EXPECT_EQ(stored110.reply.status, 2u);
        EXPECT_EQ(stored110.reply.keys[0].archFileIds, nullptr);
    }
    EXPECT_TRUE(log.contains("Failed to retrieve network password for client nobody"));
}

// A client's network password, by its name, its host name or its name in
// another case; none when the stored password cannot be read.
TEST_F(KeyLists, NetworkPasswordByNameHostNameOrNameInAnotherCase) {
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname, client_password) VALUES "
                           "(9, 'ma9', 'ma9.example.com', 'not a stored password')"),
              0);
    const struct {
        const char* client;
        int result;
        const char* password;
    } cases[] = {
        {"ma7", 0, kNetPassword}, {"ma7.example.com", 0, kNetPassword}, {"MA7", 0, kNetPassword},
        {"nobody", -1, ""},       {"ma9", -1, ""},                       {"MA9", -1, ""},
    };
    for (const auto& c : cases) {
        std::string password;
        EXPECT_EQ(enc.getClientNetPassword(c.client, password, true), c.result) << c.client;
        EXPECT_EQ(password, c.password) << c.client;
    }
}

// An id too wide for its column names no archive file copy: no list hands out
// the key of file 1 of deployment 2 on copy 100, the ids' low halves.
TEST_F(KeyLists, IdsTooWideForTheirColumnsGetNoKey) {
    ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET encType = 3, encKeyLen = 256 WHERE id = 100"), 0);
    addFile(1, 50, 0, plainKey);
    AMEncryptionKey_t made;
    ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(70, {1, kCopy, 2}, made), 0);
    constexpr uint64_t kHigh = 1ull << 32;
    const std::function<void(ZKA_GetAfileEncKey70Req_t&)> widen[] = {
        [](ZKA_GetAfileEncKey70Req_t& r) { r.quadrelId += kHigh; },
        [](ZKA_GetAfileEncKey70Req_t& r) { r.archCopyId += kHigh; },
        [](ZKA_GetAfileEncKey70Req_t& r) { r.jobId += kHigh; },
        [](ZKA_GetAfileEncKey70Req_t& r) { r.archFileIds[0] += kHigh; },
    };
    for (size_t w = 0; w < std::size(widen); ++w) {
        SCOPED_TRACE(w);
        List70 stored({1}, 12), networkOnly({1}, 6);
        widen[w](stored.request);
        widen[w](networkOnly.request);
        EXPECT_EQ(enc.getArchFileEncKey(&stored.request, &stored.reply), -1);
        EXPECT_EQ(stored.reply.keys[0].encKey, nullptr);
        List110 stored110({stored.ids[0]}, 12);  // the same request in the 110 form
        stored110.request.jobId = stored.request.jobId;
        stored110.request.quadrelId = stored.request.quadrelId;
        stored110.request.archCopyId = stored.request.archCopyId;
        EXPECT_EQ(enc.getArchFileEncKey(&stored110.request, &stored110.reply), -1);
        EXPECT_EQ(stored110.reply.keys[0].encKey, nullptr);
        EXPECT_EQ(enc.getNetworkOnlyEncryptionKey(&networkOnly.request, &networkOnly.reply), -1);
        EXPECT_EQ(networkOnly.reply.keys[0].encKey, nullptr);
    }
}

TEST_F(KeyLists, SharedKeyIsSentWithTheArchiveFilesThatUseIt) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeys (encKeyId, quadrelId, archCopyId, clientId, archFileId, encRSA, "
                           "encKeyType, encKey) VALUES (40, 2, 100, 5, 0, 2, 5, " +
                           quoted(Zkc::wrapKeyToHex(wrapped(copyKey, ownerKeyPair().publicKey), false)) + ")"),
              0);
    for (int id : {7, 8, 9}) addFile(id, 50, 0, ZkcBucket(), 40);
    addFile(10, 50, 0, plainKey);
    List110 list({7, 10, 8, 9}, 20);
    ASSERT_EQ(enc.getArchFileEncKey(&list.request, &list.reply), 0);
    const ZKA_EncKeyAFiles_t* keys = list.reply.keys;
    EXPECT_EQ(keys[0].encKeyId, 40u);
    ASSERT_EQ(keys[0].numArchFiles, 3u);
    EXPECT_EQ(std::vector<uint64_t>(keys[0].archFileIds, keys[0].archFileIds + 3), (std::vector<uint64_t>{7, 8, 9}));
    EXPECT_EQ(received(keys[0].encKey), copyKey);
    EXPECT_EQ(keys[1].encKeyId, 0u);
    EXPECT_EQ(received(keys[1].encKey), plainKey);
    for (int i : {2, 3}) {
        EXPECT_EQ(keys[i].encKeyId, 40u);
        EXPECT_STREQ(keys[i].encKey, keys[0].encKey);
        ASSERT_EQ(keys[i].numArchFiles, 1u);
        EXPECT_EQ(keys[i].archFileIds[0], list.ids[i]);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(keys[i].encType, 3);
        EXPECT_EQ(keys[i].keyLen, 256);
    }
}

TEST_F(KeyLists, SharedKeyWhoseOtherFilesCannotBeListedFailsTheList) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeys (encKeyId, quadrelId, archCopyId, clientId, archFileId, encRSA, "
                           "encKeyType, encKey) VALUES (40, 2, 100, 5, 0, 0, 5, " +
                           quoted(Zkc::wrapKeyToHex(plainKey, false)) + ")"),
              0);
    for (int id : {7, 8}) addFile(id, 50, 0, ZkcBucket(), 40);
    List110 list({7, 8}, 20);
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archGetArchFileListByEncKeyId");
    EXPECT_EQ(enc.getArchFileEncKey(&list.request, &list.reply), 2001);
    EXPECT_TRUE(log.contains("archFileGetArchFileListByEncKeyId failed for encKeyId[40], archFileId [7] quadrelId [2] "
                             "archCopyId [100]"));
    EXPECT_EQ(list.reply.keys[0].numArchFiles, 1u);
    EXPECT_EQ(list.reply.keys[1].encKey, nullptr);
}

TEST_F(KeyLists, NetworkOnlyKeyIsMadeOncePerArchiveFileCopy) {
    ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET encType = 6, encKeyLen = 192 WHERE id = 100"), 0);
    addFile(1, 50, 0, ZkcBucket());
    addFile(2, 60, kEncRSAClient, wrapped(userKey, clientKeyPair().publicKey));
    AMEncryptionKey_t first, again, user;
    ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(70, {1, kCopy, 2}, first), 0);
    EXPECT_EQ(first.key.getSize(), 24u);
    EXPECT_EQ(first.encType, 6);
    EXPECT_EQ(first.keyLen, 192);
    ASSERT_EQ(AMEncryption().getNetworkOnlyEncryptionKey(71, {1, kCopy, 2}, again), 0);
    EXPECT_EQ(again.key, first.key);
    // The key kept for another copy of the same archive file is not this copy's.
    AMEncryptionKey_t otherCopy, own;
    otherCopy.encType = 6;
    otherCopy.keyLen = 192;
    otherCopy.key = Zkc::getRand(24);
    enc.rememberBackupEncKey({7, 101, 2}, otherCopy);
    ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(70, {7, kCopy, 2}, own), 0);
    EXPECT_EQ(own.key.getSize(), 24u);
    EXPECT_NE(own.key, otherCopy.key);

    // A copy whose key needs the user's pass-phrase gets the dummy key, kept like any other.
    ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(70, {2, kCopy, 2}, user), 0);
    EXPECT_EQ(user.key, kDummy);
    EXPECT_EQ(user.encType, 3);
    EXPECT_EQ(user.keyLen, 256);
    EXPECT_TRUE(log.contains("Key is protected with user pass phrase hence sending dummy key for archFileId [2] "
                             "quadrelId [2] copyId [100]."));
    AMEncryptionKey_t cached;
    ASSERT_EQ(enc.getBackupEncKey(70, {2, kCopy, 2}, cached, true), 0);
    EXPECT_EQ(cached.key, kDummy);

    // Only both together mean the pass-phrase: file 3's client has other access (its
    // replaced setting and its encryption setting read 1), file 4's key is under no client's key.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES"
                           " (5, 'Restore Access', '1', 1500)"),
              0);
    addFile(3, 50, kEncRSAClient, wrapped(clientKey, clientKeyPair().publicKey));
    addFile(4, 60, 0, ZkcBucket());
    // Nor does a user-protected row of the same file id elsewhere: file 5 of
    // deployment 2 is subclient 50's, while file 5 of deployment 3 is subclient
    // 60's and client-wrapped; file 6's client-wrapped row is on copy 101.
    addFile(5, 50, kEncRSAClient, wrapped(clientKey, clientKeyPair().publicKey));
    addFile(6, 60, 0, ZkcBucket());
    ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, appId) VALUES (5, 3, 60);"
                           "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType) VALUES"
                           " (5, 3, 100, 1, 5), (6, 2, 101, 1, 5)"),
              0);
    for (int id : {3, 4, 5, 6}) {
        AMEncryptionKey_t made;
        ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(70, {id, kCopy, 2}, made), 0);
        EXPECT_NE(made.key, kDummy) << id;
        EXPECT_EQ(made.key.getSize(), 24u) << id;
    }

    // The lists send each file's key in transfer form.
    List70 list70({1, 2}, 6);
    ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(&list70.request, &list70.reply), 0);
    EXPECT_EQ(list70.reply.keys[0].archFileId, 1);
    EXPECT_EQ(list70.reply.keys[1].archFileId, 2);
    EXPECT_EQ(received(list70.reply.keys[0].encKey), first.key);
    EXPECT_EQ(received(list70.reply.keys[1].encKey), kDummy);
    EXPECT_EQ(list70.reply.keys[0].encType, 6);  // the copy's cipher and length; the dummy's own
    EXPECT_EQ(list70.reply.keys[0].keyLen, 192);
    EXPECT_EQ(list70.reply.keys[1].encType, 3);
    EXPECT_EQ(list70.reply.keys[1].keyLen, 256);
    EXPECT_EQ(list70.reply.keys[2].encKey, nullptr) << "an entry past the listed files";
    List110 list110({2}, 6);
    ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(&list110.request, &list110.reply), 0);
    EXPECT_EQ(received(list110.reply.keys[0].encKey), kDummy);
    EXPECT_EQ(list110.reply.keys[0].encType, 3);
    EXPECT_EQ(list110.reply.keys[0].keyLen, 256);
    EXPECT_EQ(list110.reply.keys[0].encKeyId, 0u);
    ASSERT_EQ(list110.reply.keys[0].numArchFiles, 1u);
    EXPECT_EQ(list110.reply.keys[0].archFileIds[0], 2u);

    // A backup's key kept for the archive file copy is the one handed out, with its shared key id.
    AMEncryptionKey_t backup;
    backup.encType = 6;
    backup.keyLen = 192;
    backup.encKeyId = 40;
    backup.key = Zkc::getRand(24);
    enc.rememberBackupEncKey({8, kCopy, 2}, backup);
    List110 kept({8}, 6);
    ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(&kept.request, &kept.reply), 0);
    EXPECT_EQ(received(kept.reply.keys[0].encKey), backup.key);
    EXPECT_EQ(kept.reply.keys[0].encKeyId, 40u);
    EXPECT_EQ(kept.reply.keys[0].encType, 6);
    EXPECT_EQ(kept.reply.keys[0].keyLen, 192);
}

TEST_F(KeyLists, NetworkOnlyKeyOfACopyWithoutEncryptionIsEmptyAndNotKept) {
    addFile(1, 50, 0, ZkcBucket());
    AMEncryptionKey_t key;
    key.encType = 9;
    ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(70, {1, kCopy, 2}, key), 0);
    EXPECT_TRUE(key.key.empty());
    EXPECT_EQ(key.encType, 0);
    EXPECT_EQ(key.keyLen, 0);
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    EXPECT_TRUE(amhx::keys::backupKeyMap.empty());
}

TEST_F(KeyLists, NetworkOnlyFailures) {
    AMEncryptionKey_t key;
    EXPECT_EQ(enc.getNetworkOnlyEncryptionKey(70, {1, 555, 2}, key), -1);  // no such copy
    EXPECT_TRUE(log.contains("Error occurred while fetching the copyProperties for copy[555] err[100]"));
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    EXPECT_EQ(enc.getNetworkOnlyEncryptionKey(70, {1, kCopy, 2}, key), -1);
    EXPECT_TRUE(log.contains("Error: Failed to get archFileCopy info from database. ErrorCode [2001]."));

    // A failed key ends the list; the entries filled before stay for the caller.
    ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET encType = 3, encKeyLen = 256 WHERE id = 100"), 0);
    ASSERT_EQ(enc.getNetworkOnlyEncryptionKey(70, {1, kCopy, 2}, key), 0);
    List70 list({1, 2}, 6);
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archCopySIDBProp");
    EXPECT_EQ(enc.getNetworkOnlyEncryptionKey(&list.request, &list.reply), -1);
    ASSERT_NE(list.reply.keys, nullptr);
    EXPECT_EQ(received(list.reply.keys[0].encKey), key.key);
    EXPECT_EQ(list.reply.keys[1].encKey, nullptr);

    // A list of no archive file, without an id array, is answered with nothing.
    List70 none({}, 6);
    none.request.archFileIds = nullptr;
    EXPECT_EQ(enc.getNetworkOnlyEncryptionKey(&none.request, &none.reply), 0);
    EXPECT_EQ(none.reply.status, 0u);

    // A reply with fewer entries than the list has files gets none filled.
    List70 tooShort({1, 2}, 6);
    tooShort.reply.numKeys = 1;
    EXPECT_EQ(enc.getNetworkOnlyEncryptionKey(&tooShort.request, &tooShort.reply), -1);
    EXPECT_EQ(tooShort.reply.keys[0].encKey, nullptr);
    EXPECT_TRUE(log.contains("Error: The reply has no entry for every one of [2] archive files."));

    // The deployment's key file gone: the key made cannot be put in transfer
    // form, a key failure that leaves the reply without entries.
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/gone.key");
    List110 unsent({1}, 6);
    EXPECT_EQ(enc.getNetworkOnlyEncryptionKey(&unsent.request, &unsent.reply), amhx::kStatusKeyFailed);
    EXPECT_EQ(unsent.reply.status, static_cast<uint64_t>(amhx::kStatusKeyFailed));
    EXPECT_EQ(unsent.reply.keys, nullptr);
    EXPECT_EQ(unsent.reply.numKeys, 0u);
    EXPECT_TRUE(log.contains("cannot read the built-in pass-phrase file"));
}

}  // namespace
