/*
 * Drives AMTarnel::initialize() from the stored settings to a client that can send, with a
 * database catalogue and a stub service around it. The global parameter leads to a credential
 * record, whose additional information yields the service token; then come the authentication
 * library and the HTTP client with its optional proxy. A test first calls ready() to build the
 * environment, then changes parameters, records or settings, and then initialises a client. Most
 * tests go on to send a request, because the stub's record and the return code show whether the
 * client is usable. The catalogue, the log and the library switches are shared by the cases of a
 * test, so loops reset what the previous case left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "cloud/TarnelSecret.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/settings/ZKGlobalParam.h"
#include "tests/cloud/requests/TarnelRequestFixture.h"

namespace tarnel::test {
namespace {

// The clean-up statement in the first test spells this name out in its SQL, so the two have to be
// changed together.
constexpr const char* kParam = "Tarnel API Credential ID";

// The environment is optional so that each test can choose its options and the moment of creation.
// Whatever uses env has to run after ready().
class TarnelInitialize : public TarnelRequestFixture {
protected:
    void ready(TarnelEnvironment::Options options = {}) { env.emplace(catalog, options); }

    // The statement has no WHERE clause and so rewrites every credential record; the tests rely on
    // there being just one. The XML is placed between single quotes in the SQL and therefore must
    // not contain any itself.
    void storeAdditionalInfo(const std::string& xml) {
        ASSERT_EQ(catalog.exec("UPDATE APP_CredentialRecord SET additionalInfo = '" + xml + "'"), 0);
    }

    // A line of the connection's progress: the HTTP client's trace, not its own failure line.
    bool traced() const {
        // Calling rfind with position 0 compares only the start of the text, so "Request POST
        // [...] failed" is passed over while any other line with this tag counts as trace.
        for (const auto& line : log.lines())
            if (line.tag == "ZKLibCurl" && line.text.rfind("Request ", 0) != 0) return true;
        return false;
    }

    std::optional<TarnelEnvironment> env;
};

TEST_F(TarnelInitialize, EachMissingPieceFailsWithItsLogLine) {
    // Each case names the step to break, the action that breaks it and the log line expected from
    // it. Some lines stop at "ErrorCode[" and so accept any code.
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        const char* line;
    };
    // The cases follow the order in which initialisation reaches its steps. Each one supplies what
    // the earlier steps need, so that its own step is the one that fails: 999 gets past the
    // missing parameter and stops at the record lookup with code 100. The lambdas use env only
    // when they run, which is why the table may stand before ready().
    const Case cases[] = {
        {"parameter not set", [] {}, "Error: Failed to get tarnel info id. ErrorCode[524289]"},
        {"no such record", [] { ZKGlobalParam::set(kParam, 999); },
         "Error: Failed to get tarnel info id. ErrorCode[100]"},
        {"additional information not a record",
         [this] {
             ZKGlobalParam::set(kParam, env->credentialId());
             storeAdditionalInfo("<not a record");
         },
         "Error: Failed to unserialize tarnel info. ErrorCode[-1]"},
        {"token not decipherable",
         [this] {
             ZKGlobalParam::set(kParam, env->credentialId());
             // Well-formed this time, so reading the record succeeds and the failure moves on to
             // deciphering field 7.7.
             storeAdditionalInfo(R"(<r type="30.2011"><r f="5.5" type="30.3099"><t f="7.7">ZKP1:00ff</t></r></r>)");
         },
         "Error: Failed to decipher the tarnel token. ErrorCode["},
        {"authentication library not loaded",
         [this] {
             ZKGlobalParam::set(kParam, env->credentialId());
             // The loop does not switch this failure off again, so the case has to stay last.
             ZKCloudAuthLib::failInstance(true);
         },
         "Error: Failed to initialize cloud auth lib. Error[The authentication library cannot be loaded.]"},
    };
    // The record is created but the parameter is left unset, which is the starting point of the
    // first case.
    ready({.setParameter = false});
    const std::string stored = catalog.text("SELECT additionalInfo FROM APP_CredentialRecord");
    for (const auto& c : cases) {
        // Puts back the starting state, no parameter and the original record, so that a case
        // cannot fail because of the damage done by the one before.
        ASSERT_EQ(catalog.exec("DELETE FROM NBGlobalParam WHERE name = 'Tarnel API Credential ID'"), 0);
        storeAdditionalInfo(stored);
        c.breakIt();
        // Without this, a line written by an earlier case could satisfy the check below.
        log.clear();
        AMTarnel tarnel;
        EXPECT_EQ(tarnel.initialize(), 2) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what;
        std::string response;
        // The failed client must also refuse to send. Code 2 comes from the client itself, as the
        // stub's empty request list confirms after the loop.
        EXPECT_EQ(tarnel.sendHttpRequest(ZKLibCurl::kPost, TarnelServiceStub::endpoint() + "/x", "{}", response), 2)
            << c.what;
    }
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(TarnelInitialize, AFailedInitialisationMayBeRepeatedAndASuccessfulOneIsKept) {
    ready({.setParameter = false});
    AMTarnel tarnel;
    // Fails because the parameter is not set yet. The same object is then used again, to show that
    // the failure is not remembered.
    EXPECT_EQ(tarnel.initialize(), 2);
    ASSERT_EQ(ZKGlobalParam::set(kParam, env->credentialId()), 0);
    EXPECT_EQ(tarnel.initialize(), 0);
    EXPECT_EQ(tarnel.serviceEndpoint(), TarnelServiceStub::endpoint());
    const ZKCloudAuthLib::InstanceRequest asked = ZKCloudAuthLib::lastInstanceRequest();
    EXPECT_EQ(asked.kind, 0);  // a credential record, by its id
    EXPECT_EQ(asked.credentialId, env->credentialId());
    EXPECT_TRUE(asked.flag);

    // Once ready, nothing is read again: the record may go.
    ASSERT_EQ(catalog.exec("DELETE FROM APP_CredentialRecord"), 0);
    log.clear();
    EXPECT_EQ(tarnel.initialize(), 0);
    // An empty log, with the record already deleted, shows that the second call returns success
    // from the state it kept.
    EXPECT_TRUE(log.lines().empty());
    std::string response;
    EXPECT_EQ(tarnel.sendHttpRequest(ZKLibCurl::kPost, TarnelServiceStub::endpoint() + "/x", "{}", response), 0);
    // The counterpart to the calls above: the deletion did take effect, so their success can only
    // come from what the first object holds.
    EXPECT_EQ(AMTarnel().initialize(), 2) << "a new object reads the record";
}

TEST_F(TarnelInitialize, TheProxyIsSetOnlyWhenSwitchedOnWithASiteAndItsLoginOnlyWhenComplete) {
    ready();
    using Options = std::vector<std::pair<int, std::string>>;
    // Entry 10004 carries site and port as one text, and 10006, added below, carries user and
    // password in the same way. The comparison is exact, so the order of the entries matters too.
    const Options plain = {{101, "0"}, {10004, "proxy.test.example:3128"}};
    Options withLogin = plain;
    withLogin.push_back({10006, "proxyuser:proxy-pass-77"});
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> params;
        Options expected;
    };
    const Case cases[] = {
        {"off", {}, {}},
        {"switched off", {{"SENDLOGS_USE_HTTP_PROXY", "0"}, {"SENDLOGS_HTTP_PROXY_SITE", "proxy.test.example"},
                          {"SENDLOGS_HTTP_PROXY_PORT", "3128"}}, {}},
        {"no port", {{"SENDLOGS_USE_HTTP_PROXY", "1"}, {"SENDLOGS_HTTP_PROXY_SITE", "proxy.test.example"}}, {}},
        {"any address", {{"SENDLOGS_USE_HTTP_PROXY", "1"}, {"SENDLOGS_HTTP_PROXY_SITE", "0.0.0.0"},
                         {"SENDLOGS_HTTP_PROXY_PORT", "3128"}}, {}},
        {"without login", {{"SENDLOGS_USE_HTTP_PROXY", "2"}, {"SENDLOGS_HTTP_PROXY_SITE", "proxy.test.example"},
                           {"SENDLOGS_HTTP_PROXY_PORT", "3128"}}, plain},
        {"login with an empty user",
         {{"SENDLOGS_USE_HTTP_PROXY", "1"}, {"SENDLOGS_HTTP_PROXY_SITE", "proxy.test.example"},
          {"SENDLOGS_HTTP_PROXY_PORT", "3128"}, {"HUBRIX_USE_PROXY_AUTHENTICATION", "1"},
          {"SENDLOGS_HTTP_PROXY_USER", ""}, {"SENDLOGS_HTTP_PROXY_PASSWORD", "proxy-pass-77"}},
         plain},
        {"login switched off",
         {{"SENDLOGS_USE_HTTP_PROXY", "1"}, {"SENDLOGS_HTTP_PROXY_SITE", "proxy.test.example"},
          {"SENDLOGS_HTTP_PROXY_PORT", "3128"}, {"HUBRIX_USE_PROXY_AUTHENTICATION", "0"},
          {"SENDLOGS_HTTP_PROXY_USER", "proxyuser"}, {"SENDLOGS_HTTP_PROXY_PASSWORD", "proxy-pass-77"}},
         plain},
        {"login",
         {{"SENDLOGS_USE_HTTP_PROXY", "1"}, {"SENDLOGS_HTTP_PROXY_SITE", "proxy.test.example"},
          {"SENDLOGS_HTTP_PROXY_PORT", "3128"}, {"HUBRIX_USE_PROXY_AUTHENTICATION", "1"},
          {"SENDLOGS_HTTP_PROXY_USER", "proxyuser"}, {"SENDLOGS_HTTP_PROXY_PASSWORD", "proxy-pass-77"}},
         withLogin},
    };
    extraSecrets = {"proxy-pass-77"};
    for (const auto& c : cases) {
        // Some cases depend on a parameter being absent, so all proxy parameters are removed
        // first. The credential parameter begins with neither prefix and survives, which
        // initialisation needs.
        ASSERT_EQ(catalog.exec("DELETE FROM NBGlobalParam WHERE name LIKE 'SENDLOGS%' OR name LIKE 'HUBRIX%'"), 0);
        for (const auto& [name, value] : c.params) ASSERT_EQ(ZKGlobalParam::set(name, std::string(value)), 0);
        // Started anew for every case, because the exact comparison holds only if no options of
        // the previous case are in the list.
        ZKLibCurl::recordOptions(true);
        EXPECT_EQ(AMTarnel().initialize(), 0) << c.what;
        EXPECT_EQ(ZKLibCurl::recordedOptions(), c.expected) << c.what;
    }
    // The switch belongs to the class and not to a client, so it would stay on after this test.
    ZKLibCurl::recordOptions(false);
}

// A failed initialisation leaves nothing of what it read: the next one signs
// with the record as it is then, here one that holds no service token.
TEST_F(TarnelInitialize, ARepeatedInitialisationSignsWithTheRecordAsItIsThen) {
    ready();
    // The library is asked for an instance only after the token has been deciphered, so this
    // failure comes when the object has already read the old token.
    ZKCloudAuthLib::failInstance(true);
    AMTarnel tarnel;
    EXPECT_EQ(tarnel.initialize(), 2) << "failed after the service token was read";
    ZKCloudAuthLib::failInstance(false);
    // The new record has fields 8.8 and 9.9, the endpoint and the scope, but no field 7.7, where
    // the token would be.
    storeAdditionalInfo(std::string(R"(<r type="30.2011"><r f="5.5" type="30.3099"><t f="8.8">)") +
                        TarnelServiceStub::endpoint() + R"(</t><t f="9.9">)" + TarnelEnvironment::kScope +
                        "</t></r></r>");
    ASSERT_EQ(tarnel.initialize(), 0);
    std::string response;
    EXPECT_EQ(tarnel.sendHttpRequest(ZKLibCurl::kPost, TarnelServiceStub::endpoint() + "/x", "{}", response), 0);
    const auto sent = requestsTo("/x");
    ASSERT_EQ(sent.size(), 1u);
    // The signing key is the token followed by the timestamp. With no token it is the timestamp
    // alone; a token left over from the failed attempt would stand in front of it and change the
    // signature.
    const std::string key = sent[0].header("m-timestamp");  // an empty token, then the timestamp
    ZkcSHA256 mac;
    mac.setKey(key.data(), key.size());
    // The signed data is the request body, so this text has to equal the one sent above.
    mac.addData(std::string("{}"));
    EXPECT_EQ(sent[0].header("m-signature"), Zkc::bin2hex(mac.finish()));
}

// A setting that the HTTP client refuses (libcurl takes no text of more than
// 8,000,000 characters) fails the initialisation: no request goes out, least
// of all one that would pass by the configured proxy.
TEST_F(TarnelInitialize, ASettingTheHttpClientRefusesFailsTheInitialisation) {
    ready();
    // One character over the limit, so the refusal comes from the length alone.
    const std::string tooLong(8'000'001, 'p');
    const std::pair<const char*, std::string> proxy[] = {
        {"SENDLOGS_USE_HTTP_PROXY", "1"}, {"SENDLOGS_HTTP_PROXY_SITE", "proxy.test.example"},
        {"SENDLOGS_HTTP_PROXY_PORT", "3128"}, {"HUBRIX_USE_PROXY_AUTHENTICATION", "1"},
        {"SENDLOGS_HTTP_PROXY_USER", "proxyuser"}, {"SENDLOGS_HTTP_PROXY_PASSWORD", "proxy-pass-77"}};
    struct Case {
        const char* setting;  // "CA_FILE" for the client's own setting, else a global parameter of the proxy
        const char* line;
    };
    // Each setting is refused at a different stage, and the text in the second brackets tells
    // which: the basic set-up, the proxy's address or its login.
    const Case cases[] = {
        {"CA_FILE", "Error: Failed to initialize curl. Error[Failed to Initialize Curl Library.]"},
        {"SENDLOGS_HTTP_PROXY_SITE", "Error: Failed to initialize curl. Error[Failed to set HTTP proxy name and port.]"},
        {"SENDLOGS_HTTP_PROXY_USER",
         "Error: Failed to initialize curl. Error[Failed to set HTTP proxy user and password.]"},
    };
    extraSecrets = {"proxy-pass-77"};
    for (const Case& c : cases) {
        ASSERT_EQ(catalog.exec("DELETE FROM NBGlobalParam WHERE name LIKE 'SENDLOGS%' OR name LIKE 'HUBRIX%'"), 0);
        // A CA_FILE left from the first case would make the later ones fail with its message
        // instead of their own.
        zk::settings::erase("Http", "CA_FILE");
        if (std::string(c.setting) == "CA_FILE") {
            zk::settings::set("Http", "CA_FILE", tooLong);
        } else {
            // The whole proxy is configured with valid values first and one of them is then
            // replaced. The others being complete, the client does reach the step that sets the
            // long value.
            for (const auto& [name, value] : proxy) ASSERT_EQ(ZKGlobalParam::set(name, value), 0);
            ASSERT_EQ(ZKGlobalParam::set(c.setting, tooLong), 0);
        }
        log.clear();
        AMTarnel tarnel;
        EXPECT_EQ(tarnel.initialize(), 2) << c.setting;
        EXPECT_TRUE(log.contains(c.line)) << c.setting;
        std::string response;
        EXPECT_EQ(tarnel.sendHttpRequest(ZKLibCurl::kPost, TarnelServiceStub::endpoint() + "/x", "{}", response), 2)
            << c.setting;
    }
    zk::settings::erase("Http", "CA_FILE");
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(TarnelInitialize, RequestsGoThroughTheProxyWithItsLoginWhichTheTraceDoesNotShow) {
    ready();
    // A plain HTTP proxy that refuses every tunnel, recording what it was asked.
    httplib::Server proxy;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> asked;  // method, Proxy-Authorization
    // The server calls this on its own threads while the test thread is sending, hence the lock.
    proxy.set_logger([&](const httplib::Request& req, const httplib::Response&) {
        std::lock_guard<std::mutex> lock(mutex);
        asked.emplace_back(req.method, req.get_header_value("Proxy-Authorization"));
    });
    // Binding comes before the parameters are written because the port is known only then.
    // Listening blocks, so it gets a thread of its own.
    const int port = proxy.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { proxy.listen_after_bind(); });
    while (!proxy.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const std::pair<const char*, std::string> params[] = {
        {"SENDLOGS_USE_HTTP_PROXY", "1"},          {"SENDLOGS_HTTP_PROXY_SITE", "127.0.0.1"},
        {"SENDLOGS_HTTP_PROXY_PORT", std::to_string(port)}, {"HUBRIX_USE_PROXY_AUTHENTICATION", "1"},
        {"SENDLOGS_HTTP_PROXY_USER", "proxyuser"}, {"SENDLOGS_HTTP_PROXY_PASSWORD", "proxy-pass-77"}};
    for (const auto& [name, value] : params) ASSERT_EQ(ZKGlobalParam::set(name, value), 0);
    zk::settings::set("EventManager", "bEnableCurlTrace", "1");
    // The login is listed in its Base64 form too, since that is how a Basic authorisation header
    // carries it.
    extraSecrets = {"proxy-pass-77", "proxyuser", ZKCloudAuthLib::base64encode("proxyuser:proxy-pass-77"),
                    "m-signature"};
    AMTarnel tarnel;
    ASSERT_EQ(tarnel.initialize(), 0);
    std::string response;
    // The refused tunnel ends in the same code as a failed connection, after the three attempts
    // counted below.
    EXPECT_EQ(tarnel.sendHttpRequest(ZKLibCurl::kPost, TarnelServiceStub::endpoint() + "/x", "{}", response), 44220);
    zk::settings::erase("EventManager", "bEnableCurlTrace");
    // The server is stopped and its thread joined before the list is read, which is why the checks
    // below need no lock.
    proxy.stop();
    serving.join();

    // A client that fell back to a direct connection after the refusal would show up here.
    EXPECT_TRUE(stub.requests().empty());
    ASSERT_EQ(asked.size(), 3u) << "three attempts";
    // The target is an https address, so the proxy is asked for a tunnel with CONNECT instead of
    // being given the POST. The login is already on the first attempt.
    EXPECT_EQ(asked[0], std::make_pair(std::string("CONNECT"),
                                       "Basic " + ZKCloudAuthLib::base64encode("proxyuser:proxy-pass-77")));
    // Needed to give the test its meaning: with no trace written, a log without the login would
    // prove nothing.
    EXPECT_TRUE(traced()) << "the trace was switched on";
}

// The client's own failure line is written either way; the connection's
// progress only while the setting is on.
TEST_F(TarnelInitialize, TheConnectionIsTracedOnlyWhenTheSettingIsOn) {
    ready();
    // The null pointer stands for a setting that is not there, which must behave like "0". The
    // list type is written out because it cannot be deduced from string literals mixed with
    // nullptr.
    for (const char* setting : std::initializer_list<const char*>{"1", "0", nullptr}) {
        if (setting) zk::settings::set("EventManager", "bEnableCurlTrace", setting);
        else zk::settings::erase("EventManager", "bEnableCurlTrace");
        log.clear();
        AMTarnel tarnel;
        ASSERT_EQ(tarnel.initialize(), 0);
        std::string response;
        // Nothing is expected to listen on port 1, so the connection fails and both kinds of line
        // have a reason to appear.
        EXPECT_EQ(tarnel.sendHttpRequest(ZKLibCurl::kPost, "https://127.0.0.1:1/x", "{}", response), 44220);
        EXPECT_TRUE(log.contains("Request POST [https://127.0.0.1:1/x] failed")) << (setting ? setting : "unset");
        EXPECT_EQ(traced(), setting && std::string(setting) == "1") << (setting ? setting : "unset");
    }
}

}  // namespace
}  // namespace tarnel::test
