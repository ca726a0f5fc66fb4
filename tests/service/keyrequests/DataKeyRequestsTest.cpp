// The data-key requests through post: which key a peer gets, in transfer form
// under its own client's network password, and what a refused peer, a missing
// key, a missing password or a catalogue failure answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "keys/datakeys/AfileEncKey.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/db/DBFaults.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/archfilecreation/CreationMsgs.h"
#include "service/keyrequests/DataKeyMsgs.h"
#include "tests/service/keyrequests/KeyRequestsTestKit.h"

namespace {

using keyrequeststest::kCopy;
using keyrequeststest::kJob;
using keyrequeststest::Peer;
using keyrequeststest::received;

constexpr uint64_t kPlain = 0x0D0000AF;
constexpr uint64_t kList70 = 0x0D0000FA;
constexpr uint64_t kList110 = 0x0D000201;
constexpr uint64_t kCreate110 = 0x0D0001BD;
const ZkcBucket kDummy("FOHBG_BURVPV_BTRJRQQERX", 24);

// A reply as it left, its key texts opened while they were still valid.
struct SentEntry {
    int64_t archFileId = 0;
    uint64_t encKeyId = 0;
    int64_t encType = 0;
    int64_t keyLen = 0;
    ZkcBucket key;
    std::vector<uint64_t> files;
};
struct Sent {
    uint64_t code = 0;
    int replies = 0;
    uint64_t flags = 0;
    uint64_t status = 0;
    std::vector<SentEntry> entries;
};

SentEntry seen(const ZKA_AfileEncKey_t& e) {
    return {e.archFileId, 0, e.encType, e.keyLen, received(e.encKey), {}};
}
SentEntry seen(const ZKA_EncKeyAFiles_t& e) {
    return {0, e.encKeyId, e.encType, e.keyLen, received(e.encKey),
            std::vector<uint64_t>(e.archFileIds, e.archFileIds + e.numArchFiles)};
}

// Records what the peer's session sends: a plain reply (Entry void) or a list reply.
template <class Entry>
void capture(Peer& peer, Sent& sent) {
    peer.net.setSink([&sent](uint64_t code, uint64_t, const void* data, size_t) {
        const int replies = sent.replies + 1;
        sent = Sent();
        sent.code = code;
        sent.replies = replies;
        if constexpr (std::is_void_v<Entry>) {
            const auto& reply = *static_cast<const ZKA_GetAfileEncKeyResp_t*>(data);
            sent.flags = reply.flags;
            sent.status = reply.status;
            sent.entries.push_back(
                {0, 0, reply.encType, 0, received(reply.encKey), {}});
        } else {
            const auto& reply = *static_cast<const ZKA_GetAfileEncKeyListResp<Entry>*>(data);
            sent.flags = reply.flags;
            sent.status = reply.status;
            for (uint32_t i = 0; i < reply.numKeys; ++i) sent.entries.push_back(seen(reply.keys[i]));
        }
    });
}

class DataKeyRequests : public keyrequeststest::KeyRequestsTest {
protected:
    Sent askPlain(Peer& peer, uint64_t archFileId, bool restore, const char* client, uint64_t job = kJob) {
        ZKA_GetAfileEncKeyReq_t request;
        request.jobId = job;
        request.archFileId = archFileId;
        request.quadrelId = 2;
        request.flags = restore ? 0x1 : 0;  // bit 0: the restore key
        request.clientName = const_cast<char*>(client);
        Sent sent;
        capture<void>(peer, sent);
        peer.post(kPlain, request);
        EXPECT_EQ(sent.replies, 1);
        EXPECT_EQ(sent.code, 0x0D0000B0u);
        return sent;
    }

    template <int Form>
    Sent askList(Peer& peer, std::vector<uint64_t> ids, uint64_t opType, const char* client, uint64_t copy = kCopy,
                 uint64_t flags = 0) {
        ZKA_GetAfileEncKeyListReq<Form> request;
        request.jobId = kJob;
        request.opType = opType;
        request.archCopyId = copy;
        request.flags = flags;
        request.quadrelId = 2;
        request.numArchFiles = static_cast<uint32_t>(ids.size());
        request.archFileIds = ids.data();
        request.clientName = const_cast<char*>(client);
        Sent sent;
        capture<std::conditional_t<Form == 70, ZKA_AfileEncKey_t, ZKA_EncKeyAFiles_t>>(peer, sent);
        peer.post(Form == 70 ? kList70 : kList110, request);
        EXPECT_EQ(sent.replies, 1);
        EXPECT_EQ(sent.code, Form == 70 ? 0x0D0000FBu : 0x0D000202u);
        return sent;
    }

    // A new archive file of job 70 for subclient 50 on copy 100, created
    // through the media agent that writes it: its id, 0 when refused.
    uint64_t createArchFile(Peer& mediaAgent) {
        char name[] = "af-new";
        ZKA_CreateArchiveFileReq110_t request;
        ArchiveFileCreationFields_t& f = request.fields;
        f.head.quadrelId = 2;
        f.head.archGroupId = 10;
        f.appId = 50;
        f.keyQuadrelId = 2;
        f.archCopyId = kCopy;
        f.jobId = kJob;
        f.name = name;
        f.fileType = 1;
        f.clientId = 5;
        mediaAgent.net.setSink(nullptr);
        mediaAgent.net.clearReplies();
        mediaAgent.post(kCreate110, request);
        if (mediaAgent.net.replies().size() != 1u) return 0;
        const auto reply = mediaAgent.net.replies().back().as<ZKA_CreateArchiveFileResp110_t>();
        EXPECT_EQ(reply.status, 0);
        return reply.head.archFileId;
    }
};

// Archive file 1 of deployment 1 is another job's: the request names deployment 2.
TEST_F(DataKeyRequests, BackupKeyGoesOnlyToTheJobsClientAndMediaAgents) {
    const AMEncryptionKey_t key = rememberBackupKey(1);  // remembered under copy 100, asked for under copy 0
    ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, appId, jobId) VALUES (1, 1, 50, " +
                           std::to_string(kJob + 1) + ")"),
              0);
    struct Case {
        const char* peer;
        bool hostProcess;
        const char* client;
        uint64_t job;
        bool served;
    } cases[] = {
        {"client5", false, "client5", kJob, true},       // the client whose data it protects
        {"ma7", false, "ma7.example.com", kJob, true},  // the job's media agent, by its host name
        {"zkd", true, "client5", kJob, true},           // the other host process, for any client
        {"ma9", false, "ma9", kJob, false},              // a client outside the job
        {"ma7", false, "client5", kJob, false},          // a key under another client's password
        {"client5", false, "client5", kJob + 1, false},  // an archive file of another job
        // A job too wide for its column wrote no archive file: never job 70 of its low half.
        {"client5", false, "client5", kJob + (1ull << 32), false},
        {"ma7", false, "ma7.example.com", kJob + (1ull << 32), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        Peer peer(c.peer, c.hostProcess);
        const Sent sent = askPlain(peer, 1, false, c.client, c.job);
        EXPECT_EQ(sent.status, c.served ? 0u : 2u);
        EXPECT_EQ(sent.flags, c.served ? 1u : 0u);
        EXPECT_EQ(sent.entries[0].encType, c.served ? 3 : 0);
        EXPECT_EQ(sent.entries[0].key, c.served ? key.key : ZkcBucket());
    }
    // An archive file the catalogue does not hold is refused; one whose row cannot be read (the fourth read:
    // after the client named, the peer for the client and the peer for the file) is not served either.
    Peer client("client5");
    EXPECT_EQ(askPlain(client, 9, false, "client5").status, 2u);
    EXPECT_TRUE(log.contains("Backup key of archive file [9] refused to a peer outside the job"));
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 3, 2011);
    const Sent unread = askPlain(client, 1, false, "client5");
    zk::db::faults::clearAll();
    EXPECT_EQ(unread.status, 2u);
    EXPECT_TRUE(unread.entries[0].key.empty());
    EXPECT_TRUE(log.contains("Failed to read who may have the backup key of archive file [1]"));
}

TEST_F(DataKeyRequests, PlainRestoreKeyMissingKeyPasswordAndCatalogueFailure) {
    AMEncryptionKey_t key;
    key.encType = 3;
    key.keyLen = 256;
    key.key = Zkc::getRand(32);
    {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        amhx::keys::restoreKeyMap[kJob].archFileKeys[{1, 0, 2}] = key;
    }
    Peer client("client5");
    Sent sent = askPlain(client, 1, true, "client5");
    EXPECT_EQ(sent.status, 0u);
    EXPECT_EQ(sent.flags, 0u);  // a stored key, not a network-only one
    EXPECT_EQ(sent.entries[0].key, key.key);

    for (bool restore : {false, true}) {  // archive file 2 has no key of either kind
        sent = askPlain(client, 2, restore, "client5");
        EXPECT_EQ(sent.status, 0u);
        EXPECT_EQ(sent.flags, 0u);
        EXPECT_EQ(sent.entries[0].encType, 0);
        EXPECT_TRUE(sent.entries[0].key.empty());
    }

    // An id too wide for its column names no archive file: never file 1 of its low half.
    sent = askPlain(client, 1 + (1ull << 32), true, "client5");
    EXPECT_EQ(sent.status, 0u);
    EXPECT_TRUE(sent.entries[0].key.empty());

    Peer withoutPassword("ma8");
    EXPECT_EQ(askPlain(withoutPassword, 1, true, "ma8").status, 2u);

    // The deployment's key file gone: the kept key cannot be put in transfer form.
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/gone.key");
    sent = askPlain(client, 1, true, "client5");
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/builtin-passphrase.key");
    EXPECT_EQ(sent.status, 35u);
    EXPECT_TRUE(sent.entries[0].key.empty());

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archFileEncryptionInfo");
    EXPECT_EQ(askPlain(client, 3, true, "client5").status, 2u);
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archFileCopyByPrecedence");
    EXPECT_EQ(askPlain(client, 3, true, "client5").status, 2u);
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);  // who the peer is cannot be read
    sent = askPlain(client, 1, true, "client5");
    EXPECT_EQ(sent.status, 2u);
    EXPECT_TRUE(sent.entries[0].key.empty());
}

// The plain request names no copy: it gets the key of the copy that a restore
// naming no copy reads the archive file from, the valid copy of lowest
// precedence (or aged, when aged data is shown), the same bytes as the 70 list
// form naming that copy.
TEST_F(DataKeyRequests, PlainRestoreKeyIsThatOfTheCopyARestoreReads) {
    giveOwnerPair(kEntityCopy, kCopy);
    constexpr int kSecondCopy = 102;
    addCopy(kSecondCopy);
    ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET copy = 2 WHERE id = 102"), 0);
    const ZkcBucket wrapped = Zkc::getRand(32), firstCopys = Zkc::getRand(32), secondCopys = Zkc::getRand(32);
    setFileKey(1, Zkc::encryptDataKey(wrapped, zk::test::ownerKeyPair().publicKey), kEncRSACopy);
    for (int file : {5, 6}) {
        addFile(file, 50, kJob, firstCopys);
        addFile(file, 50, kJob, secondCopys, 0, kSecondCopy);
    }
    ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET isValid = 0, agedBy = 9 WHERE archFileId = 6 AND "
                           "archCopyId = 100"),
              0);
    const struct {
        const char* what;
        uint64_t file;
        bool showAged;
        uint64_t copy;
        ZkcBucket key;
    } cases[] = {
        {"a key under the copy's RSA key", 1, false, kCopy, wrapped},
        {"a file without a key", 2, false, kCopy, ZkcBucket()},
        {"two copies: the lower precedence's", 5, false, kCopy, firstCopys},
        {"the first copy's row aged", 6, false, kSecondCopy, secondCopys},
        {"the first copy's row aged, aged data shown", 6, true, kCopy, firstCopys},
    };
    Peer client("client5");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ZKGlobalParam::set("ShowAgedDataOption", c.showAged ? "1" : "0"), 0);
        {
            ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
            amhx::keys::restoreKeyMap.clear();  // each case looks its keys up anew
        }
        const Sent plain = askPlain(client, c.file, true, "client5");
        EXPECT_EQ(plain.status, 0u);
        EXPECT_EQ(plain.flags, 0u);  // a stored key, not a network-only one
        EXPECT_EQ(plain.entries[0].key, c.key);
        const Sent listed = askList<70>(client, {c.file}, 4, "client5", c.copy);
        EXPECT_EQ(listed.status, 0u);
        ASSERT_EQ(listed.entries.size(), 1u);
        EXPECT_EQ(listed.entries[0].key, c.key);
    }
    // A file whose only copy aged, aged data not shown, has no copy to read: no key.
    addFile(7, 50, kJob, firstCopys);
    ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET isValid = 0, agedBy = 9 WHERE archFileId = 7"), 0);
    ASSERT_EQ(ZKGlobalParam::set("ShowAgedDataOption", "0"), 0);
    const Sent plain = askPlain(client, 7, true, "client5");
    EXPECT_EQ(plain.status, 0u);
    EXPECT_EQ(plain.flags, 0u);
    ASSERT_EQ(plain.entries.size(), 1u);
    EXPECT_TRUE(plain.entries[0].key.empty());
    EXPECT_TRUE(log.contains("archFileId [7] quadrelId [2] has no copy to restore from."));
}

// A backup's data key is of its copy's cipher and length: the media agent
// writing the file and a restore of it get the same bytes. On a copy that
// does not encrypt the file gets no key anywhere, whatever its subclient asks.
TEST_F(DataKeyRequests, TheCopyDecidesABackupsKeyAndTheRestoreGetsItBack) {
    giveOwnerPair(kEntityCopy, kCopy);
    setSubclientProperty(50, "Encryption", "1");
    setSubclientProperty(50, "Encryption Type", "3");
    setSubclientProperty(50, "Encryption Key Length", "256");
    const struct {
        const char* what;
        int encType, keyLen;
        long long encKeyType, encRSA;
        size_t keyBytes;
    } cases[] = {
        {"a copy that does not encrypt", 0, 0, 0, 0, 0},
        {"a copy of another cipher than the subclient's", 6, 192, 10, kEncRSACopy, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        encryptCopy(kCopy, c.encType, c.keyLen);
        Peer mediaAgent("ma7");
        const uint64_t file = createArchFile(mediaAgent);
        ASSERT_GT(file, 0u);
        const std::string row = " FROM archFileCopy WHERE archFileId = " + std::to_string(file);
        EXPECT_EQ(catalog.scalar("SELECT encKeyType" + row), c.encKeyType);
        EXPECT_EQ(catalog.scalar("SELECT encRSA" + row), c.encRSA);
        EXPECT_EQ(catalog.scalar("SELECT length(encKey)" + row) > 0, c.keyBytes > 0);
        const Sent backup = askPlain(mediaAgent, file, false, "ma7.example.com");
        EXPECT_EQ(backup.status, 0u);
        EXPECT_EQ(backup.entries[0].encType, c.encType);
        EXPECT_EQ(backup.entries[0].key.getSize(), c.keyBytes);
        Peer client("client5");
        const Sent restored = askList<70>(client, {file}, 4, "client5");
        EXPECT_EQ(restored.status, 0u);
        ASSERT_EQ(restored.entries.size(), 1u);
        EXPECT_EQ(restored.entries[0].encType, c.encType);
        EXPECT_EQ(restored.entries[0].keyLen, c.keyLen);
        EXPECT_EQ(restored.entries[0].key, backup.entries[0].key);
    }
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchEncKeys"), 0);
}

TEST_F(DataKeyRequests, ListBackupKeyFillsTheFirstEntryOnly) {
    const AMEncryptionKey_t key = rememberBackupKey(1);
    Peer mediaAgent("ma7");
    Sent sent = askList<70>(mediaAgent, {1, 2, 3}, 1, "ma7");
    EXPECT_EQ(sent.status, 0u);
    EXPECT_EQ(sent.flags, 1u);
    ASSERT_EQ(sent.entries.size(), 3u);
    EXPECT_EQ(sent.entries[0].key, key.key);
    EXPECT_EQ(sent.entries[0].keyLen, 256);
    for (int i : {0, 1, 2}) EXPECT_EQ(sent.entries[i].archFileId, i + 1);
    for (int i : {1, 2}) EXPECT_EQ(sent.entries[i].encType, 0);

    sent = askList<110>(mediaAgent, {1, 2, 3}, 1, "ma7");
    EXPECT_EQ(sent.status, 0u);
    EXPECT_EQ(sent.flags, 1u);
    ASSERT_EQ(sent.entries.size(), 3u);
    EXPECT_EQ(sent.entries[0].key, key.key);
    EXPECT_EQ(sent.entries[0].encKeyId, 0u);
    EXPECT_EQ(sent.entries[0].files, std::vector<uint64_t>{1});
    for (int i : {1, 2}) {
        EXPECT_EQ(sent.entries[i].encType, 0);
        EXPECT_TRUE(sent.entries[i].files.empty());
    }

    // In both forms: a peer outside the job is refused; a file whose backup key is not kept, or whose id is
    // too wide for its column (never file 1 of its low half), gets no key and no failure; a media agent of the
    // job without a network password gets none either.
    ASSERT_EQ(catalog.exec("INSERT INTO MMResource (ReservationId, CopyId, ClientId, MasterPoolId) VALUES (2, 100, 8, 1);"
                           "INSERT INTO MMResourceToJob (ReservationId, JobId_l) VALUES (2, 70)"),
              0);
    Peer outsider("ma9"), hostProcess("zkd", true), withoutPassword("ma8");
    const auto ask = [this](int form, Peer& peer, std::vector<uint64_t> ids, const char* client) {
        return form == 70 ? askList<70>(peer, ids, 1, client) : askList<110>(peer, ids, 1, client);
    };
    for (int form : {70, 110}) {
        SCOPED_TRACE(form);
        sent = ask(form, outsider, {1}, "ma9");
        EXPECT_EQ(sent.status, 2u);
        EXPECT_TRUE(sent.entries.empty());
        for (Peer* peer : {&mediaAgent, &hostProcess}) {
            sent = ask(form, *peer, {peer == &mediaAgent ? 2 : 1 + (1ull << 32)}, "ma7");
            EXPECT_EQ(sent.status, 0u);
            EXPECT_EQ(sent.flags, 0u);
            ASSERT_EQ(sent.entries.size(), 1u);
            EXPECT_EQ(sent.entries[0].encType, 0);
            EXPECT_TRUE(sent.entries[0].key.empty());
        }
        sent = ask(form, withoutPassword, {1}, "ma8");
        EXPECT_EQ(sent.status, 2u);
        EXPECT_EQ(sent.flags, 0u);
        ASSERT_EQ(sent.entries.size(), 1u);
        EXPECT_TRUE(sent.entries[0].key.empty());
    }
}

TEST_F(DataKeyRequests, StoredKeysUnderAUsersPassPhraseGoRealOnlyToTheOtherHostProcess) {
    const ZkcBucket plainKey = Zkc::getRand(32), userKey = Zkc::getRand(32);
    setFileKey(1, plainKey);
    addFile(5, 60, kJob, Zkc::encryptDataKey(userKey, zk::test::clientKeyPair().publicKey), kEncRSAClient);
    struct Case {
        const char* peer;
        bool hostProcess;
        uint64_t opType;
        ZkcBucket expected;
    } cases[] = {
        {"zkd", true, 12, userKey},
        {"zkd", true, 20, userKey},
        {"ma7", false, 12, kDummy},  // served as opType 6
        {"ma7", false, 20, kDummy},
        {"ma7", false, 6, kDummy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.peer << " " << c.opType);
        Peer peer(c.peer, c.hostProcess);
        Sent sent = askList<70>(peer, {1, 5}, c.opType, c.hostProcess ? "client5" : c.peer);
        EXPECT_EQ(sent.status, 0u);
        ASSERT_EQ(sent.entries.size(), 2u);
        EXPECT_EQ(sent.entries[0].key, plainKey);
        EXPECT_EQ(sent.entries[1].key, c.expected);
    }
}

// opType 6 sends the stored keys, or with flag bit 2 the network-only keys
// (made for the archive file copy under the copy's cipher, not its stored
// key); the other bits of flags do not count.
TEST_F(DataKeyRequests, OpType6WithFlagBit2SendsNetworkOnlyKeys) {
    const ZkcBucket plainKey = Zkc::getRand(32);
    setFileKey(1, plainKey);
    ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET encType = 6, encKeyLen = 192 WHERE id = 100"), 0);
    AMEncryptionKey_t made;
    ASSERT_EQ(AMEncryption().getNetworkOnlyEncryptionKey(kJob, {1, kCopy, 2}, made), 0);
    EXPECT_EQ(made.key.getSize(), 24u);
    Peer client("client5");
    for (const auto& [flags, networkOnly] : {std::pair{0u, false}, std::pair{1u, false}, std::pair{2u, true},
                                             std::pair{3u, true}}) {
        SCOPED_TRACE(flags);
        const Sent sent = askList<70>(client, {1}, 6, "client5", kCopy, flags);
        EXPECT_EQ(sent.status, 0u);
        ASSERT_EQ(sent.entries.size(), 1u);
        EXPECT_EQ(sent.entries[0].key, networkOnly ? made.key : plainKey);
        EXPECT_EQ(sent.entries[0].encType, networkOnly ? 6 : 3);
    }
}

TEST_F(DataKeyRequests, ListRestoreKeysAndFailures) {
    const ZkcBucket plainKey = Zkc::getRand(32);
    setFileKey(1, plainKey);
    Peer client("client5");
    Sent sent = askList<110>(client, {1}, 4, "client5");
    EXPECT_EQ(sent.status, 0u);
    ASSERT_EQ(sent.entries.size(), 1u);
    EXPECT_EQ(sent.entries[0].key, plainKey);
    EXPECT_EQ(sent.entries[0].files, std::vector<uint64_t>{1});

    sent = askList<110>(client, {2}, 4, "client5");  // a file without a key: no key, no failure
    EXPECT_EQ(sent.status, 0u);
    ASSERT_EQ(sent.entries.size(), 1u);
    EXPECT_TRUE(sent.entries[0].key.empty());

    Peer other("ma7");
    for (int form : {70, 110}) {
        SCOPED_TRACE(form);
        for (uint64_t opType : {1, 4, 12}) {
            sent = form == 70 ? askList<70>(client, {}, opType, "client5") : askList<110>(client, {}, opType, "client5");
            EXPECT_EQ(sent.status, 1u);
            EXPECT_TRUE(sent.entries.empty());
        }
        // Under another client's password.
        sent = form == 70 ? askList<70>(other, {1}, 4, "client5") : askList<110>(other, {1}, 4, "client5");
        EXPECT_EQ(sent.status, 2u);
        EXPECT_TRUE(sent.entries.empty());
    }
    Peer withoutPassword("ma8");
    EXPECT_EQ(askList<70>(withoutPassword, {1}, 12, "ma8").status, 2u);

    // A failed lookup after the entries were made: status 2, everything released after the send.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archFileEncKeyCursor");
    EXPECT_EQ(askList<110>(client, {1, 2}, 12, "client5").status, 2u);
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archFileEncryptionInfo");
    EXPECT_EQ(askList<70>(client, {1, 2}, 4, "client5").status, 2u);
}

TEST_F(DataKeyRequests, InProcessListServesTheFirstRestoreKey) {
    const ZkcBucket plainKey = Zkc::getRand(32);
    setFileKey(1, plainKey);
    ArchiveManagerHX hx(nullptr);
    std::vector<uint64_t> ids{1, 2};
    ZKA_GetAfileEncKey70Req_t request;
    request.jobId = kJob;
    request.opType = 4;
    request.archCopyId = kCopy;
    request.quadrelId = 2;
    request.numArchFiles = 2;
    request.archFileIds = ids.data();
    request.clientName = const_cast<char*>("client6");
    ZKA_GetAfileEncKey70Resp_t reply;
    EXPECT_EQ(hx.getArchFileEncKey(&request, reply), 0);
    ASSERT_EQ(reply.numKeys, 2u);
    EXPECT_EQ(reply.keys[0].archFileId, 1);
    EXPECT_EQ(received(reply.keys[0].encKey), plainKey);
    EXPECT_EQ(reply.keys[1].encKey, nullptr);
    releaseEncKeyEntries(reply);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archFileEncryptionInfo");
    request.archFileIds[0] = 2;
    EXPECT_EQ(hx.getArchFileEncKey(&request, reply), 2001);  // the lookup's own result
    EXPECT_EQ(reply.status, 2u);
    releaseEncKeyEntries(reply);

    request.numArchFiles = 0;
    EXPECT_EQ(hx.getArchFileEncKey(&request, reply), 1);
    EXPECT_EQ(reply.keys, nullptr);
}

}  // namespace
