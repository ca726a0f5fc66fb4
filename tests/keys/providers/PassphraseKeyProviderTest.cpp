// The pass-phrase provider: master keys wrapped under the digest of a
// pass-phrase, which comes with the request or from pass-phrase clients (a
// file on the central server, or the daemon of another client).
#include "keys/providers/PassphraseKeyProvider.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/clients/ZKClient.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/msg/ICCSGenericMessage.h"
#include "platform/net/ClientDaemonSession.h"
#include "platform/settings/Settings.h"
#include "tests/keys/KeysTestKit.h"

namespace {

// Exercises a provider that wraps a master key under the digest of a pass-phrase and hands the
// wrapped text out as the key's id, so that a get needs nothing but the id and the same
// pass-phrase. The fixture plays both sources of a pass-phrase: a wrapped file in the test folder,
// read directly for the central server, and in-process daemons on ports 8401 and 8402 for clients
// 7 and 8. Tests create through one provider and get through another, which shows that no key is
// carried over in the object. The handlers made by daemon() record requests in a shared list, so a
// test can check who was asked and in what order; the log tells why a client was passed over.
constexpr const char* kPassphrase = "correct horse battery staple";

// The file form of a pass-phrase: its digest wrapped by the key library, as hex.
std::string fileForm(const std::string& passphrase) {
    // The digest is wrapped and not the phrase itself, so a reader of the file gets the same 32
    // bytes that it would compute from a phrase sent with the request.
    ZkcSHA256 digest;
    digest.addData(passphrase);
    return Zkc::wrapKeyToHex(digest.finish(), false);
}

class PassphraseProvider : public zk::test::KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        // The provider tells its own host by this setting. Clients 2 and 5 match it when the case
        // of the letters is ignored, clients 7 and 8 do not and have to be reached through a
        // daemon.
        zk::settings::set("Platform", "HOST_NAME", "central.example");
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname, zkdPort) VALUES "
                               "(2, 'central', 'central.example', 8400), (5, 'twin', 'CENTRAL.Example', 8400), "
                               "(7, 'laptop', 'laptop.example', 8401), (8, 'desk', 'desk.example', 8402)"),
                  0);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a test reads it. No newline is added, because the text is unwrapped exactly as
        // read.
        std::ofstream(folder + "/passphrase") << fileForm(kPassphrase);
    }
    void TearDown() override {
        zk::settings::erase("Platform", "HOST_NAME");
        // The port follows from the id: 8400 + 7 - 6 is 8401 and 8400 + 8 - 6 is 8402, as in the
        // rows inserted by SetUp. Both are stopped whether or not the test started them. This runs
        // before the base fixture goes down, since mangled() has to look the client up again.
        for (int id : {7, 8}) zk::net::stopClientDaemon(mangled(id), 8400 + id - 6);
        KeysTest::TearDown();
    }

    // Daemons are registered under this form of the host name, and the provider's log lines carry
    // it too. The result of the look-up is not checked, so an id without a row leaves whatever the
    // call put in the name.
    static std::string mangled(int clientId) {
        std::string name;
        ZKClient(static_cast<unsigned long>(clientId)).getNetworkHostnameMangled(name);
        return name;
    }
    // A client daemon that answers a read of its pass-phrase file with errorCode and text.
    void daemon(int clientId, int port, int errorCode, const std::string& text) {
        // The handler outlives this call, so the arguments are captured by value; the fixture is
        // captured by pointer because the handler appends to its list.
        zk::net::listenClientDaemon(mangled(clientId), port, [=, this](const std::string& xml, const std::string& peer) {
            ICCSGenericMessage request;
            EXPECT_EQ(request.unserializeXml(xml), 0);
            // One request becomes one string of six parts, such as
            // 8:50:/keys/pp:user8:stored-pw:peer. The peer's text is reduced to a fixed word, so
            // the expectation checks that it was given without depending on its value.
            asked.push_back(std::to_string(clientId) + ":" + std::to_string(request.getMessageId()) + ":" +
                            request.getStringArg("FilePath") + ":" + request.getStringArg("Username") + ":" +
                            request.getStringArg("Password") + ":" + (peer.empty() ? "?" : "peer"));
            ICCSGenericMessage reply(request.getMessageId());
            reply.addIntegerArg("errorCode", errorCode);
            // An errorCode of 1 means success in this reply and brings the pass-phrase. With
            // another value, 0 included, the text travels as the error string.
            reply.addStringArg(errorCode == 1 ? "Passphrase" : "errorString", text);
            std::string out;
            reply.serializeXml(out);
            return out;
        });
    }
    // User name and password are derived from the id, so a request that carried another client's
    // credentials would show up in the recorded string.
    static PassphraseClient_t client(int id, const std::string& path) { return {id, path, "user" + std::to_string(id), "stored-pw"}; }

    // The defaults give 128-bit keys with cipher type 3. The clients given here are the provider's
    // own list, which is used when a request brings neither a pass-phrase nor clients of its own.
    PassphraseKeyProvider provider(std::vector<PassphraseClient_t> clients, int keyLength = 128, int encType = 3) {
        ProviderProperties properties;
        properties.passphraseClients = std::move(clients);
        return PassphraseKeyProvider("pp1", encType, keyLength, properties, 31, 1, nullptr);
    }
    // The entity fields keep their defaults, since the id and the pass-phrase are enough to open a
    // key.
    static int get(PassphraseKeyProvider& p, const std::string& id, const MasterKeyProps_t& props,
                   GetMasterKeyRet_t& ret) {
        GetMasterKeyArgs_t args;
        args.masterKeyId = id;
        args.props = props;
        return p.getMasterKey(args, ret);
    }

    // Filled by the handlers of daemon() in the order in which requests arrive. An empty list
    // means that no such daemon was asked.
    std::vector<std::string> asked;
};

TEST_F(PassphraseProvider, MasterKeysRoundTripUnderThePassphrase) {
    struct Case {
        int keyLength;
        size_t hexChars;
    };
    // Two hex digits stand for a byte: 128 bits are 16 bytes and 32 digits, 256 bits are 32 bytes
    // and 64 digits.
    for (const Case c : {Case{128, 32}, Case{256, 64}}) {
        auto p = provider({client(2, folder + "/passphrase")}, c.keyLength);
        CreateMasterKeyRet_t created;
        ASSERT_EQ(p.createMasterKey(CreateMasterKeyArgs_t(), created), 0);
        EXPECT_EQ(created.masterKeyHex.size(), c.hexChars);
        EXPECT_EQ(created.encType, 3);
        EXPECT_FALSE(created.isEncrypted);
        // The id is lower-case hex throughout, and the next check makes sure that the clear key
        // does not appear in it.
        EXPECT_EQ(created.masterKeyId.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(created.masterKeyId.find(created.masterKeyHex), std::string::npos);
        // Creating the key read the pass-phrase from client 2. The log is emptied so that the
        // check below sees just what the get wrote.
        log.clear();

        // The pass-phrase of the request opens it without asking any client, even a listed one.
        auto unreachable = provider({client(7, "/x")}, c.keyLength);
        GetMasterKeyRet_t got;
        ASSERT_EQ(get(unreachable, created.masterKeyId, {kPassphrase, {client(8, "/y")}}, got), 0);
        EXPECT_EQ(got.masterKeyHex, created.masterKeyHex);
        EXPECT_FALSE(got.isDecrypted);
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(log.contains("Getting passphrase from client"));

        // A wrong phrase gives another digest, the unwrap fails with 207, and the result stays
        // empty instead of holding a wrong key.
        GetMasterKeyRet_t wrong;
        EXPECT_EQ(get(unreachable, created.masterKeyId, {"another phrase", {}}, wrong), 207);
        EXPECT_TRUE(wrong.masterKeyHex.empty());
    }
    EXPECT_FALSE(log.contains(kPassphrase));
}

TEST_F(PassphraseProvider, ClientsAreAskedInOrderUntilOneYieldsTheKey) {
    daemon(7, 8401, 0, "access denied");
    daemon(8, 8402, 1, fileForm(kPassphrase));
    // This provider has no clients of its own, so the four that are asked below can only come from
    // the request.
    auto p = provider({});
    CreateMasterKeyRet_t created;
    {
        auto creator = provider({client(2, folder + "/passphrase")});
        ASSERT_EQ(creator.createMasterKey(CreateMasterKeyArgs_t(), created), 0);
    }
    // A file that does not unwrap is one client's failure: the search goes on.
    std::ofstream(folder + "/garbage") << "not a wrapped key";
    MasterKeyProps_t props;
    // Three kinds of failure come before the client that succeeds: 99 has no row, client 2's file
    // holds no wrapped key, and client 7's daemon refuses. Were one of them to end the search, the
    // get would fail and client 8 would not be asked.
    props.clients = {client(99, "/nowhere"), client(2, folder + "/garbage"), client(7, "C:\\keys\\pp"),
                     client(8, "/keys/pp")};
    GetMasterKeyRet_t got;
    ASSERT_EQ(get(p, created.masterKeyId, props, got), 0);
    EXPECT_EQ(got.masterKeyHex, created.masterKeyHex);
    // Clients 99 and 2 are missing from the list because neither leads to a daemon: the first has
    // no host name and the second is read as a local file. The backslashes of client 7's path
    // arrive unchanged.
    EXPECT_EQ(asked, (std::vector<std::string>{"7:50:C:\\keys\\pp:user7:stored-pw:peer",
                                               "8:50:/keys/pp:user8:stored-pw:peer"}));
    EXPECT_TRUE(log.contains("Error: Failed to get client host name for client [99]. ErrorCode [100]"));
    EXPECT_TRUE(log.contains("Error: Failed to unwrap passphrase for key provider [pp1]."));
    EXPECT_TRUE(log.contains("Error: Failed to get passphrase from client [" + mangled(7) + "]. Error: [access denied]"));
    // A client daemon is given two minutes to take the session and one to answer.
    EXPECT_EQ(zk::net::lastClientDaemonTimeouts().attach, 120);
    EXPECT_EQ(zk::net::lastClientDaemonTimeouts().receive, 60);
}

// A daemon of another build knows the message only by its numbers: the record
// types and the field pairs of the message and of its key/value pairs.
TEST_F(PassphraseProvider, ADaemonReadsTheRequestAndAnswersByTheMessagesNumbers) {
    // Builds one string pair, a 103.0 record with the key in field 1.1 and the value in field 2.5.
    // The reply and the expected request are both written with it, independently of the message
    // class.
    const auto text = [](const std::string& key, const std::string& value) {
        return "<r type=\"103.0\"><t f=\"1.1\">" + key + "</t><t f=\"2.5\">" + value + "</t></r>";
    };
    std::string request;
    zk::net::listenClientDaemon(mangled(8), 8402, [&](const std::string& xml, const std::string&) {
        request = xml;
        // The message 103.30 has its id 50 in field 1.1, its string arguments as a list in 3.3 and
        // its integer arguments as a list in 4.4. An integer pair is a 103.1 record with its value
        // in field 5.5; here errorCode 1 reports success.
        return "<r type=\"103.30\"><n f=\"1.1\">50</n><l f=\"3.3\">" + text("Passphrase", fileForm(kPassphrase)) +
               "</l><l f=\"4.4\"><r type=\"103.1\"><t f=\"1.1\">errorCode</t><n f=\"5.5\">1</n></r></l></r>";
    });
    CreateMasterKeyRet_t created;
    {
        auto creator = provider({client(2, folder + "/passphrase")});
        ASSERT_EQ(creator.createMasterKey(CreateMasterKeyArgs_t(), created), 0);
    }
    auto p = provider({client(8, "/keys/pp")});
    GetMasterKeyRet_t got;
    // The request has neither a pass-phrase nor clients, so the provider falls back on its own
    // list and asks client 8.
    ASSERT_EQ(get(p, created.masterKeyId, MasterKeyProps_t(), got), 0);
    EXPECT_EQ(got.masterKeyHex, created.masterKeyHex);
    // The whole text is compared, so the order FilePath, Username, Password and the lack of an
    // integer list are part of what is checked.
    EXPECT_EQ(request, "<r type=\"103.30\"><n f=\"1.1\">50</n><l f=\"3.3\">" + text("FilePath", "/keys/pp") +
                           text("Username", "user8") + text("Password", "stored-pw") + "</l></r>");
}

TEST_F(PassphraseProvider, TheCentralServerReadsItsOwnFileByIdOrByNameInAnyCase) {
    // Client 5 shares the central server's host name but for the case of its
    // letters; client 2 is the central server whatever its host name says. No
    // daemon listens anywhere.
    ASSERT_EQ(catalog.exec("UPDATE APP_Client SET net_hostname = 'renamed.example' WHERE id = 2"), 0);
    for (int id : {5, 2}) {
        auto p = provider({client(id, folder + "/passphrase")});
        CreateMasterKeyRet_t created;
        // Both the create and the get have to find the pass-phrase, so the local file is read
        // through the provider's own client list in either direction.
        ASSERT_EQ(p.createMasterKey(CreateMasterKeyArgs_t(), created), 0) << id;
        GetMasterKeyRet_t got;
        ASSERT_EQ(get(p, created.masterKeyId, MasterKeyProps_t(), got), 0) << id;
        EXPECT_EQ(got.masterKeyHex, created.masterKeyHex) << id;
    }
    EXPECT_TRUE(asked.empty());
}

TEST_F(PassphraseProvider, WithoutAClientThatYieldsTheKeyNothingIsMade) {
    std::ofstream(folder + "/garbage") << "not a wrapped key";
    // A correct wrapped text followed by a newline. It is refused like garbage, so a file written
    // by an editor that ends the last line will not do.
    std::ofstream(folder + "/trailing") << fileForm(kPassphrase) << "\n";
    // Client 9 has no daemon port; client 8's daemon never answers.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname, zkdPort) VALUES "
                           "(9, 'noport', 'noport.example', 0)"),
              0);
    // The daemon accepts the session and returns an empty reply, which takes the provider past the
    // connection and into the failure to receive. Client 7 has no listener at all and fails one
    // step earlier.
    zk::net::listenClientDaemon(mangled(8), 8402, [](const std::string&, const std::string&) { return std::string(); });
    struct Case {
        std::vector<PassphraseClient_t> clients;
        // The log text expected for this client, or null where the list is empty and no client can
        // be blamed.
        const char* line;
    };
    const Case cases[] = {
        {{}, nullptr},
        {{client(2, folder + "/missing")}, "Error: Passphrase file ["},
        {{client(2, folder + "/garbage")}, "Error: Failed to unwrap passphrase for key provider [pp1]."},
        {{client(2, folder + "/trailing")}, "Error: Failed to unwrap passphrase for key provider [pp1]."},
        {{client(7, "/keys/pp")}, "Error while connecting to client ["},
        {{client(2, folder)}, "Error: failed to read file ["},
        {{client(9, "/keys/pp")}, "Error: Failed to get client zkd port for client [9]. ErrorCode ["},
        {{client(8, "/keys/pp")}, "Error while receiving get passphrase response from client ["},
    };
    for (const auto& c : cases) {
        auto p = provider(c.clients);
        CreateMasterKeyRet_t created;
        // Whatever went wrong with the client, the caller sees the same 205 and an empty id. The
        // cause is found in the log alone.
        EXPECT_EQ(p.createMasterKey(CreateMasterKeyArgs_t(), created), 205);
        EXPECT_TRUE(created.masterKeyId.empty());
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line)) << c.line;
        }
        // A client that could not be read is passed over: only a text read is unwrapped.
        const bool textRead = c.line != nullptr && std::string(c.line).find("unwrap") != std::string::npos;
        EXPECT_EQ(log.contains("Error: Failed to unwrap passphrase"), textRead) << (c.line ? c.line : "no client");
        EXPECT_TRUE(log.contains("Error: Failed to get passphrase. ErrorCode [205]"));
        log.clear();
    }
}

TEST_F(PassphraseProvider, BadIdsAndCiphersFailAndRevokeHasNothingToDo) {
    auto p = provider({client(2, folder + "/passphrase")});
    GetMasterKeyRet_t got;
    // An empty id is refused with 2, while an id that is present but cannot be unwrapped gives 207
    // even with the right pass-phrase.
    EXPECT_EQ(get(p, "", MasterKeyProps_t(), got), 2);
    EXPECT_EQ(get(p, "zz-not-hex", {kPassphrase, {}}, got), 207);
    auto noCipher = provider({client(2, folder + "/passphrase")}, 128, 4242);
    CreateMasterKeyRet_t created;
    EXPECT_EQ(noCipher.createMasterKey(CreateMasterKeyArgs_t(), created), 207);
    // The length logged is 256 though the provider makes 128-bit keys: the cipher works with the
    // SHA-256 digest of the pass-phrase, which is 32 bytes long.
    EXPECT_TRUE(log.contains("Error: Failed to create cipher object with keyLength [256]."));
    // 72 / 8 is 9 bytes, and key wrap takes whole blocks of 8. The key is generated but cannot be
    // wrapped, so the create fails and gives no id.
    auto oddLength = provider({client(2, folder + "/passphrase")}, 72);  // 9 bytes do not key-wrap
    EXPECT_EQ(oddLength.createMasterKey(CreateMasterKeyArgs_t(), created), 207);
    EXPECT_TRUE(created.masterKeyId.empty());
    // The entity is logged as 0 and 0 because the arguments were left at their defaults.
    EXPECT_TRUE(log.contains("Error: Failed to create key with PASSPHRASE provider [pp1] for entityId [0] entityType [0]."));
    // The wrapped key exists just as the id the caller holds, so there is nothing stored to delete
    // and success is returned.
    EXPECT_EQ(p.revokeMasterKey(RevokeMasterKeyArgs_t()), 0);
}

}  // namespace
