// Pass-phrases made into key files and handed to client daemons (stand-ins
// listening on the in-process network).
#include <sys/stat.h>

#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ZKClient.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/files/FXFile.h"
#include "platform/msg/ICCSGenericMessage.h"
#include "platform/net/ClientDaemonSession.h"
#include "service/passphrases/ExportPassphraseArgs.h"
#include "tests/keys/KeysTestKit.h"

namespace zk::test {
namespace {

constexpr const char* kPassphrase = "correct horse battery staple";

class Passphrases : public KeysTest {
protected:
    // The base set-up runs first because the insert needs its catalog. Clients 7 and 8 get daemons
    // in the tests that need them. Client 9 has a port but no listener and client 10 has port 0,
    // which gives the export two different ways to fail.
    void SetUp() override {
        KeysTest::SetUp();
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname, zkdPort) VALUES "
                               "(7, 'laptop', 'laptop.example', 8401), (8, 'desk', 'desk.example', 8402), "
                               "(9, 'nodaemon', 'gone.example', 8403), (10, 'noport', 'noport.example', 0)"),
                  0);
    }
    void TearDown() override {
        // Ports follow from the ids: 8394 + 7 = 8401 and 8394 + 8 = 8402, matching the rows
        // inserted in SetUp. The handlers hold a pointer to this fixture, so they must be stopped
        // before it goes away.
        for (int id : {7, 8}) zk::net::stopClientDaemon(mangled(id), 8394 + id);
        KeysTest::TearDown();
    }

    // Starting and stopping a daemon both take the name from here, so the two calls address the
    // same listener.
    static std::string mangled(int clientId) {
        std::string name;
        ZKClient(static_cast<unsigned long>(clientId)).getNetworkHostnameMangled(name);
        return name;
    }
    // A daemon that records each save request and answers with errorCode
    // (none when negative) and errorString.
    void daemon(int clientId, long long errorCode, const std::string& errorString = "") {
        // The handler runs after daemon() has returned, so the id, code and text are captured by
        // copy; this is captured to reach saved.
        zk::net::listenClientDaemon(mangled(clientId), 8394 + clientId, [=, this](const std::string& xml, const std::string&) {
            ICCSGenericMessage request;
            EXPECT_EQ(request.unserializeXml(xml), 0);
            // Recorded before the reply is built, so a request that gets refused still counts as
            // asked.
            saved.push_back({clientId, request.getMessageId(), request.getStringArg("FilePath"),
                             request.getStringArg("Username"), request.getStringArg("Password"),
                             request.getStringArg("Passphrase")});
            ICCSGenericMessage reply(request.getMessageId());
            if (errorCode >= 0) reply.addIntegerArg("errorCode", errorCode);
            reply.addStringArg("errorString", errorString);
            std::string out;
            reply.serializeXml(out);
            return out;
        });
    }
    // Folder and file name go in separately: client 7 gets "/keys/c7" and "pp.key", and its daemon
    // is expected to receive "/keys/c7/pp.key".
    static ExportPassphraseArgs_t exportOf(std::vector<int> clientIds) {
        ExportPassphraseArgs_t args{kPassphrase, "pp.key", {}};
        for (int id : clientIds) args.clients.push_back({id, "/keys/c" + std::to_string(id), "user", "stored-pw"});
        return args;
    }

    // The handler fills this by position, so the order of the members must match the braces in
    // daemon().
    struct Saved {
        int clientId;
        long long messageId;
        std::string filePath, userName, password, passphrase;
    };
    std::vector<Saved> saved;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(Passphrases, GeneratedPassphraseIsWrappedRandomBytesInAPrivateFile) {
    struct Case {
        int bits;
        size_t bytes;
    };
    // Sizes are whole bytes with the remainder dropped: 256 / 8 = 32, and 12 / 8 = 1.
    for (const Case c : {Case{256, 32}, Case{12, 1}}) {
        const std::string caseFolder = folder + "/" + std::to_string(c.bits);
        std::filesystem::create_directory(caseFolder);
        std::string path;
        ASSERT_EQ(hx.generatePassphrase(c.bits, caseFolder, path), 0);
        // A match at position 0 means the path starts with this prefix; the rest of the name is
        // left unchecked.
        EXPECT_EQ(path.rfind(caseFolder + "/Passphrase_2_1_guid-1_", 0), 0u) << path;
        std::string text;
        ASSERT_EQ(FXFile::ReadAll(path, 4096, text), 0);
        EXPECT_EQ(Zkc::unWrapKey(text).getSize(), c.bytes);
        EXPECT_EQ(text.substr(0, 8), "5a570200");  // wrapped with the flag off
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file-type bits that st_mode also carries, leaving read and write for
        // the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    std::string path;
    EXPECT_EQ(hx.generatePassphrase(256, folder + "/missing", path), 2);
    EXPECT_TRUE(log.contains("Error: Failed to write passphrase to file. ErrorCode [2]"));
}

TEST_F(Passphrases, ExportSendsEachClientTheWrappedDigestNeverTheText) {
    daemon(7, 1);
    daemon(8, 1);
    std::string errorText;
    ASSERT_EQ(hx.exportPassphrase(exportOf({7, 8}), errorText), 0);
    ASSERT_EQ(saved.size(), 2u);
    // The digest is computed here from the text itself and compared with the unwrapped value the
    // daemon received.
    ZkcSHA256 digest;
    digest.addData(std::string(kPassphrase));
    const ZkcBucket expected = digest.finish();
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].clientId, i == 0 ? 7 : 8);
        EXPECT_EQ(saved[i].messageId, 52);
        EXPECT_EQ(saved[i].filePath, "/keys/c" + std::to_string(saved[i].clientId) + "/pp.key");
        EXPECT_EQ(saved[i].userName, "user");
        EXPECT_EQ(saved[i].password, "stored-pw");
        EXPECT_EQ(Zkc::bin2hex(Zkc::unWrapKey(saved[i].passphrase)), Zkc::bin2hex(expected));
        EXPECT_EQ(saved[i].passphrase.substr(0, 8), "5a570200");  // wrapped with the flag off
    }
    EXPECT_FALSE(log.contains(kPassphrase));
    EXPECT_EQ(zk::net::lastClientDaemonTimeouts().attach, 120);
    EXPECT_EQ(zk::net::lastClientDaemonTimeouts().receive, 60);
    EXPECT_EQ(hx.exportPassphrase(exportOf({}), errorText), 0);  // nobody to ask
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(Passphrases, ExportWithoutTheDeploymentWrapKeyAsksNoClient) {
    daemon(7, 1);
    // The daemon is up and would accept, so an empty saved shows that wrapping fails before a
    // client is contacted.
    std::filesystem::remove(folder + "/builtin-passphrase.key");
    std::string errorText = "untouched";
    EXPECT_EQ(hx.exportPassphrase(exportOf({7}), errorText), 154);
    EXPECT_TRUE(log.contains("Error: Failed to encrypt passphrase."));
    EXPECT_TRUE(saved.empty());
}

TEST_F(Passphrases, ExportStopsAtTheFirstClientThatFails) {
    struct Case {
        const char* name;
        std::vector<int> clients;
        long long firstReply;  // errorCode of client 7's daemon; negative: none
        int status;
        std::string errorText;
        size_t asked;
    };
    // Clients are asked in list order. With {7, 8} a refusal by 7 leaves one request, although 8
    // would accept; with {9, 7} client 7 is not reached and the count stays 0. Status 2 leaves the
    // caller's error text alone, while 206 replaces it.
    const Case cases[] = {
        {"refused", {7, 8}, 0, 206, "disk full", 1},
        {"reply without errorCode", {7, 8}, -1, 206, "disk full", 1},
        {"no daemon listening", {9, 7}, 1, 206, "", 0},
        {"unknown client", {42, 7}, 1, 2, "untouched", 0},
        {"no daemon port", {10, 7}, 1, 2, "untouched", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list outlives a round; without clearing, the second row would count 2 requests
        // instead of 1.
        saved.clear();
        daemon(7, c.firstReply, "disk full");
        daemon(8, 1);
        std::string errorText = "untouched";
        EXPECT_EQ(hx.exportPassphrase(exportOf(c.clients), errorText), c.status);
        if (!c.errorText.empty()) EXPECT_EQ(errorText, c.errorText);
        else EXPECT_NE(errorText, "untouched");  // the network's text
        EXPECT_EQ(saved.size(), c.asked);
    }
}

}  // namespace
}  // namespace zk::test
