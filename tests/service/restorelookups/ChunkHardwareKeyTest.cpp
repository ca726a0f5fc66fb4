#include <string>

#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "service/restorelookups/ChunkHardwareKeyMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"
#include "tests/support/KeyFiles.h"

namespace {

constexpr uint64_t kKeyRequest = 0x0D000112, kKeyReply = 0x0D000113;
constexpr int kSharesMediaKey = 0x100000;

// What a media agent received: the reply, with the key text read while the
// handler still owned it.
struct Received {
    ZKA_GetChunkHWEncryptionKeysResp_t reply;
    bool keyPointerSet = false;
    std::string key;
};

class ChunkHardwareKeyTest : public chunktest::ChunkTest {
protected:
    void SetUp() override {
        ChunkTest::SetUp();
        sql("INSERT INTO APP_Client (id, name, net_hostname, client_password) VALUES (8, 'ma8', 'ma8.example.com', '" +
            zk::test::KeyFiles::stored("net-secret") + "'), (9, 'ma9', 'ma9.example.com', '')");
        chunkKey = Zkc::wrapKeyToHex(Zkc::getRand(16), false);
        mediaKey = Zkc::wrapKeyToHex(Zkc::getRand(16), false);
        ASSERT_LT(chunkKey.size(), 115u);
        net.setSink([this](uint64_t, uint64_t, const void* data, size_t length) {
            if (length != sizeof(ZKA_GetChunkHWEncryptionKeysResp_t)) return;
            const auto* reply = static_cast<const ZKA_GetChunkHWEncryptionKeysResp_t*>(data);
            received.keyPointerSet = reply->key != nullptr;
            received.key = reply->key ? reply->key : "";
        });
    }

    void chunk(long long id, int volumeId, int flags, const std::string& key) {
        sql("INSERT INTO archChunk (id, quadrelId, volumeId, flags, hwEncKey) VALUES (" + std::to_string(id) + ", 2, " +
            std::to_string(volumeId) + ", " + std::to_string(flags) + ", '" + key + "')");
    }
    // Volume volumeId on medium mediaId, with the medium's key when one is given.
    void volume(int volumeId, int mediaId, const std::string& key) {
        sql("INSERT INTO MMMedia (MediaId) VALUES (" + std::to_string(mediaId) + ")");
        sql("INSERT INTO MMVolume (VolumeId, MediaId) VALUES (" + std::to_string(volumeId) + ", " +
            std::to_string(mediaId) + ")");
        if (!key.empty())
            sql("INSERT INTO MMMediaHwEncKey (MediaId, HwEncKey) VALUES (" + std::to_string(mediaId) + ", '" + key +
                "')");
    }

    Received ask(long long archChunkId, const char* callerHost, uint64_t quadrelId = 2) {
        net.clearReplies();
        received = {};
        ZKA_GetChunkHWEncryptionKeysReq_t req{41, quadrelId, archChunkId, callerHost};
        post(kKeyRequest, req);
        received.reply = onlyReply<ZKA_GetChunkHWEncryptionKeysResp_t>(kKeyReply);
        return received;
    }
    // The stored form of a key that went out under password.
    static std::string opened(const std::string& transfer, const char* password = "net-secret") {
        char stored[128] = {};
        EXPECT_EQ(AMEncryption::EncryptedKeyToDbKey(password, transfer.c_str(), stored, sizeof(stored)), 0);
        return stored;
    }

    zk::test::KeyFiles keyFiles{catalog};
    std::string chunkKey, mediaKey;
    Received received;
};

// The chunk's own key, or the key of its medium when it shares that, goes out
// under the caller's network password; a chunk without one gets an empty key
// whether or not a caller is named.
TEST_F(ChunkHardwareKeyTest, TheKeyGoesOutUnderTheCallersNetworkPassword) {
    chunk(501, 70, 0, chunkKey);
    chunk(502, 70, 0, "");
    chunk(503, 70, kSharesMediaKey, "");         // takes medium 7's key
    chunk(504, 0, kSharesMediaKey, chunkKey);    // no volume: keeps its own, asks no media manager
    chunk(505, -1, kSharesMediaKey, chunkKey);
    chunk(506, 71, kSharesMediaKey, chunkKey);   // medium 8 has no key: none goes out
    chunk(507, 70, kSharesMediaKey, chunkKey);   // the medium's key wins over its own
    chunk(508, 70, 0x1, chunkKey);               // another flag: keeps its own
    volume(70, 7, mediaKey);
    volume(71, 8, "");
    struct Case {
        long long chunkId;
        const char* host;
        const std::string* key;  // the stored form that went out; null for an empty key
    } cases[] = {
        {501, "ma8.example.com", &chunkKey}, {501, "ma8", &chunkKey},         {502, nullptr, nullptr},
        {502, "ma8.example.com", nullptr},   {503, "ma8.example.com", &mediaKey}, {504, "ma8", &chunkKey},
        {505, "ma8", &chunkKey},             {506, nullptr, nullptr},         {507, "ma8", &mediaKey},
        {508, "ma8", &chunkKey},
    };
    for (const Case& c : cases) {
        const Received got = ask(c.chunkId, c.host);
        EXPECT_EQ(got.reply.status, 0u) << c.chunkId;
        EXPECT_TRUE(got.keyPointerSet) << c.chunkId;
        EXPECT_EQ(got.key.empty() ? std::string() : opened(got.key), c.key ? *c.key : std::string()) << c.chunkId;
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunk WHERE id = 503 AND hwEncKey = ''"), 1);
}

// No key goes out when it cannot be made for the caller: no caller named, a
// caller without a network password or with an empty one, a stored key that
// does not open, a medium the media manager does not know, a chunk that
// cannot be read. The key text is then empty, never absent.
TEST_F(ChunkHardwareKeyTest, AKeyThatCannotBeMadeForTheCallerFailsWithAnEmptyKey) {
    chunk(501, 70, 0, chunkKey);
    chunk(502, 99, kSharesMediaKey, chunkKey);
    chunk(503, 70, 0, "0badc0de");
    struct Case {
        long long chunkId;
        const char* host;
        uint64_t quadrelId;
        uint64_t status;
        const char* line;
    } cases[] = {
        {501, nullptr, 2, 33, "NULL or empty MA network host name passed."},
        {501, "", 2, 33, "NULL or empty MA network host name passed."},
        {501, "nobody.example.com", 2, 2, "Failed to retrieve network password for client nobody.example.com."},
        {501, "ma9.example.com", 2, 2, "Failed to retrieve network password for client ma9.example.com."},
        {503, "ma8", 2, 2, "Failed to re-wrap hwEncKey of archChunkId [503] for client ma8."},
        {502, "ma8", 2, 2,
         "Failed to get Media Info for VolumeId [99], archChunkId [502] quadrelId [2]. MM error [100]"},
        {777, "ma8", 2, 100, "Error retrieving archChunk for archChunkd [777] quadrelId [2]: "},
        {501, "ma8", 0x100000002ull, 100, "Error retrieving archChunk for archChunkd [501] quadrelId [4294967298]: "},
    };
    for (const Case& c : cases) {
        capture.clear();
        const Received got = ask(c.chunkId, c.host, c.quadrelId);
        EXPECT_EQ(got.reply.status, c.status) << c.line;
        EXPECT_TRUE(got.keyPointerSet) << c.line;
        EXPECT_EQ(got.key, "") << c.line;
        EXPECT_EQ(linesWith(c.line), 1) << c.line;
    }
    injectFetchFault(2011);
    EXPECT_EQ(ask(501, "ma8").reply.status, 2011u);
}

TEST_F(ChunkHardwareKeyTest, DetailLinesOnlyWithDiagnosticsOn) {
    chunk(503, 70, kSharesMediaKey, "");
    volume(70, 7, mediaKey);
    for (const char* level : {"0", "1"}) {
        diagnostics(level);
        capture.clear();
        EXPECT_EQ(ask(503, "ma8").reply.status, 0u);
        EXPECT_EQ(linesWith("Got shared HwEncKey based on media [7] for archChunkd [503] quadrelId [2]"), *level == '1');
        EXPECT_EQ(linesWith("Got chunkHwEncKey for archChunkd [503] quadrelId [2]"), *level == '1');
    }
}

// A request too short to read is answered with 34 and an empty key text.
TEST_F(ChunkHardwareKeyTest, AnUnreadableRequestGetsAnEmptyKey) {
    ZKA_GetChunkHWEncryptionKeysReq_t req{41, 2, 501, "ma8"};
    zksDatabuf buffer{16, 16, 0, &req};
    session.post(kKeyRequest, 0, &buffer);
    EXPECT_EQ(onlyReply<ZKA_GetChunkHWEncryptionKeysResp_t>(kKeyReply).status, 34u);
    EXPECT_TRUE(received.keyPointerSet);
    EXPECT_EQ(received.key, "");
}

}  // namespace
