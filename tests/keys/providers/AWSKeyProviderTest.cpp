// The AWS KMS provider against a local stand-in of KMS: signed requests,
// the three operations, the service's failures and a hung service.
#include "keys/providers/AWSKeyProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/ZKLibCurl.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKGlobalParam.h"
#include "tests/keys/AwsKmsStub.h"
#include "tests/keys/KeysTestKit.h"

namespace {

using zk::test::AwsKmsStub;

constexpr int64_t kJustBeforeMidnight = 1704153599;  // 2024-01-01 23:59:59 UTC

// Gives the tests a settable clock, a catalogue entry with awkward characters in its name, and
// helpers that build a provider and create a key through it. The signing secret defaults to the
// one the stubs are built with, so requests are accepted unless a test passes another.
class AwsProvider : public zk::test::KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        // The alias holds quotes, which must be escaped in the JSON body, and an exclamation mark,
        // which the provider has to replace in a tag value. The create test expects to find it as
        // Local "CS"+.
        ASSERT_EQ(catalog.exec("UPDATE APP_Quadrel SET aliasName = 'Local \"CS\"!' WHERE id = 2"), 0);
        // The function reads the member at every call, so a test moves the clock by assigning to
        // now.
        zk::seams::setWallClock([this] { return now; });
    }
    void TearDown() override {
        // Settings outlive the fixture object; without this the short time-out of the hung-service
        // test would apply to the tests after it.
        zk::settings::erase("Http", "REQUEST_TIMEOUT_MS");
        KeysTest::TearDown();
    }

    std::unique_ptr<AWSKeyProvider> provider(const std::string& region, const std::string& secret = "wJalrXUtnFEMI") {
        ProviderProperties properties;
        properties.region = region;
        properties.accessKeyId = "AKIDEXAMPLE";
        properties.secretAccessKey = secret;
        return std::make_unique<AWSKeyProvider>("kms1", 3, 128, properties, 77, 1, nullptr);
    }
    // Creates a key for a company entity. The default data key "abc" is short on purpose of
    // comparison: its Base64 form is "YWJj", which the tests look for in the request and in the
    // log.
    static int create(AWSKeyProvider& p, CreateMasterKeyRet_t& ret, const std::string& key = "abc") {
        CreateMasterKeyArgs_t args;
        args.entityId = 5;
        args.entityType = kEntityCompany;
        args.dataKeyHex = key;
        return p.createMasterKey(args, ret);
    }

    int64_t now = kJustBeforeMidnight;
};

// Runs the whole life of a key in two partitions, since the host name, and with it the signed
// host, differs between them.
TEST_F(AwsProvider, CreateGetAndRevokeThroughSignedRequests) {
    for (const std::string region : {"us-east-1", "cn-north-1"}) {
        // The stub answers for the host name the provider itself derives from the region. It holds
        // the same key id and secret, which it needs to check the signatures.
        AwsKmsStub kms({AWSKeyProvider::endpointHost(region)}, "AKIDEXAMPLE", "wJalrXUtnFEMI");
        auto p = provider(region);
        now += 2;  // past midnight: requests keep the time the provider was made

        CreateMasterKeyRet_t created;
        // The 9 is a marker: the provider must leave encType as the caller set it, which the check
        // after the call confirms.
        created.encType = 9;
        ASSERT_EQ(create(*p, created), 0) << region;
        EXPECT_EQ(created.masterKeyId, "key-1");
        EXPECT_EQ(created.encryptedKey, "blob-1");
        EXPECT_TRUE(created.isEncrypted);
        EXPECT_EQ(created.encType, 9);
        // The master key stays inside KMS, so there is no hex form of it to hand back; the caller
        // gets its id and the wrapped data key instead.
        EXPECT_TRUE(created.masterKeyHex.empty());

        GetMasterKeyArgs_t getArgs;
        getArgs.masterKeyId = created.masterKeyId;
        getArgs.encryptedKey = created.encryptedKey;
        GetMasterKeyRet_t got;
        ASSERT_EQ(p->getMasterKey(getArgs, got), 0);
        EXPECT_EQ(got.dataKeyHex, "abc");
        EXPECT_TRUE(got.isDecrypted);

        RevokeMasterKeyArgs_t revokeArgs;
        revokeArgs.masterKeyId = created.masterKeyId;
        ASSERT_EQ(p->revokeMasterKey(revokeArgs), 0);
        EXPECT_TRUE(log.contains("Successfully scheduled deletion [1700000000] for master key [key-1]"));

        const auto requests = kms.requests();
        // Creating takes two requests, CreateKey and then Encrypt; Decrypt and ScheduleKeyDeletion
        // follow, one each.
        ASSERT_EQ(requests.size(), 4u);
        // The clock already stands at 00:00:01 on 2 January when these are sent. Had each request
        // read it again, the date would be 20240102T000001Z. Timestamp and signing day come from
        // the same instant, so they cannot fall on different sides of midnight.
        for (const auto& r : requests) EXPECT_EQ(r.date, "20240101T235959Z") << r.target;
        using nlohmann::json;
        // Both sides are parsed before they are compared, so member order and spacing do not
        // matter.
        EXPECT_EQ(json::parse(requests[0].body),
                  json::parse(R"({"Description":"Created by Quenbry Key Management","Tags":[
                      {"TagKey":"x-QuenbryQuadrel","TagValue":"Local \"CS\"+"},
                      {"TagKey":"x-QuenbryQuadrelGUID","TagValue":"guid-1"}]})"));
        // The data key travels as the Base64 of its text: "abc" becomes "YWJj". It is not decoded
        // from hex first, which an odd number of digits would not allow.
        EXPECT_EQ(json::parse(requests[1].body), json::parse(R"({"KeyId":"key-1","Plaintext":"YWJj"})"));
        // Decrypt names no key: the wrapped blob alone is sent, although the caller supplies the
        // master key id too.
        EXPECT_EQ(json::parse(requests[2].body), json::parse(R"({"CiphertextBlob":"blob-1"})"));
        EXPECT_EQ(json::parse(requests[3].body), json::parse(R"({"KeyId":"key-1","PendingWindowInDays":7})"));
        EXPECT_FALSE(log.contains("YWJj")) << "key material reached the log";
        log.clear();
        // The second region must start from the same second and an empty log, or its date check
        // and its log checks would see what the first region left.
        now = kJustBeforeMidnight;
    }
}

// Replaces the answer of one KMS operation per case and checks status, log line and result flags.
// A failed create or get gives 191 and a failed revoke gives 180.
TEST_F(AwsProvider, ServiceFailuresAndBadRepliesGiveTheProviderStatus) {
    struct Case {
        const char* target;
        AwsKmsStub::Answer answer;
        const char* operation;  // "create", "get" or "revoke"
        int status;
        const char* line;
    };
    // The create cases follow the order of the provider's checks: HTTP status, empty body,
    // unreadable JSON, missing metadata, missing KeyId, and then the Encrypt reply. An empty
    // object counts as unparsable, while an object with some other member counts as invalid, so
    // the two give different log lines.
    const Case cases[] = {
        {"TrentService.CreateKey", {400, R"({"__type":"AccessDeniedException"})"}, "create", 191,
         "ErrorCode [400] Message [{\"__type\":\"AccessDeniedException\"}]"},
        {"TrentService.CreateKey", {200, ""}, "create", 191, "Error: Empty response received for operation"},
        {"TrentService.CreateKey", {200, "{}"}, "create", 191, "Error: Failed to parse create response [{}]."},
        {"TrentService.CreateKey", {200, "not json"}, "create", 191, "Error: Failed to parse create response"},
        {"TrentService.CreateKey", {200, R"({"KeyMetadata":{}})"}, "create", 191, "Error: Invalid create response"},
        {"TrentService.CreateKey", {200, R"({"Other":1})"}, "create", 191, "Error: Invalid create response"},
        {"TrentService.CreateKey", {200, R"({"KeyMetadata":{"Arn":"x"}})"}, "create", 191,
         "Error: KeyId missing from create response"},
        {"TrentService.Encrypt", {200, R"({"KeyId":"key-1"})"}, "create", 191,
         "Error: Empty encrypted key received from encrypt response"},
        {"TrentService.Decrypt", {200, R"({"KeyId":"key-1"})"}, "get", 191,
         "Error: Empty decrypted key received from encrypt response."},
        {"TrentService.Decrypt", {200, "not json"}, "get", 191, "Error: Failed to parse decrypt."},
        {"TrentService.Decrypt", {200, R"({"Plaintext":"*not base64*"})"}, "get", 191,
         "Error: Failed to parse decrypt."},
        {"TrentService.Decrypt", {500, R"({"__type":"KMSInternalException"})"}, "get", 191,
         "Error: Failed to decrypt key with master key [key-1] from AWS key provider [kms1]."},
        {"TrentService.ScheduleKeyDeletion", {400, R"({"__type":"NotFoundException"})"}, "revoke", 180,
         "Error: Failed to schedule deletion for master key [key-1] from AWS key provider [kms1]."},
        {"TrentService.ScheduleKeyDeletion", {200, "[]"}, "revoke", 180, "Error: Failed to parse delete response"},
    };
    for (const auto& c : cases) {
        AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKIDEXAMPLE", "wJalrXUtnFEMI");
        // Other operations keep the stub's normal answers. The Encrypt case depends on this:
        // CreateKey has to succeed first for the wrapping to be reached.
        kms.answer(c.target, c.answer);
        auto p = provider("us-east-1");
        int status = 0;
        const std::string op = c.operation;
        if (op == "create") {
            CreateMasterKeyRet_t ret;
            status = create(*p, ret);
            // A key made before the wrapping failed stays named in the result.
            if (std::string(c.target) == "TrentService.Encrypt") {
                EXPECT_EQ(ret.masterKeyId, "key-1");
            }
            // The flag must stay false on failure, since it tells the caller that encryptedKey
            // holds a wrapped key. It is checked even where a master key was made before the
            // failure.
            EXPECT_FALSE(ret.isEncrypted);
        } else if (op == "get") {
            GetMasterKeyArgs_t args;
            args.masterKeyId = "key-1";
            args.encryptedKey = "blob-1";
            GetMasterKeyRet_t ret;
            status = p->getMasterKey(args, ret);
            EXPECT_FALSE(ret.isDecrypted);
        } else {
            RevokeMasterKeyArgs_t args;
            args.masterKeyId = "key-1";
            status = p->revokeMasterKey(args);
        }
        EXPECT_EQ(status, c.status) << c.target << " " << c.answer.body;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // Without clearing, a line logged by an earlier case could satisfy the check of a later
        // one; several cases share the start of their message.
        log.clear();
    }
}

// A copy the catalogue does not hold gets no key: nothing is asked of the service.
TEST_F(AwsProvider, AKeyForAnUnknownCopyIsNotCreated) {
    AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKIDEXAMPLE", "wJalrXUtnFEMI");
    auto p = provider("us-east-1");
    CreateMasterKeyArgs_t args;
    // The catalogue has no copy 404. The provider looks up the attributes for the key's tags
    // before it sends CreateKey, so the failed lookup ends the call with no request made and no
    // key to tidy up.
    args.entityId = 404;
    args.entityType = kEntityCopy;
    args.dataKeyHex = "abc";
    CreateMasterKeyRet_t ret;
    EXPECT_EQ(p->createMasterKey(args, ret), KeyProvider::kStatusFailed);
    EXPECT_TRUE(ret.masterKeyId.empty());
    EXPECT_TRUE(kms.requests().empty());
    EXPECT_TRUE(log.contains("Error: Failed to get attributes for entityId [404] entityType [18]. ErrorCode [2]."));
}

// A key whose wrap failed is named by nothing the caller keeps: its deletion
// is scheduled at once, and the wrap's failure is what the caller hears.
TEST_F(AwsProvider, AKeyWhoseWrapFailsIsScheduledForDeletion) {
    // Covers the ways in which wrapping can fail after CreateKey has succeeded, and one where the
    // clean-up fails as well. In the last case the status must still be the one for the failed
    // create.
    const struct {
        const char* what;
        AwsKmsStub::Answer encrypt;
        bool deletionRefused;
    } cases[] = {
        {"KMS refuses the wrap", {400, R"({"__type":"DisabledException"})"}, false},
        {"no wrapped key in the reply", {200, R"({"KeyId":"key-1"})"}, false},
        {"an unreadable reply", {200, "not json"}, false},
        {"the deletion is refused too", {400, R"({"__type":"DisabledException"})"}, true},
    };
    for (const auto& c : cases) {
        AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKIDEXAMPLE", "wJalrXUtnFEMI");
        kms.answer("TrentService.Encrypt", c.encrypt);
        if (c.deletionRefused) kms.answer("TrentService.ScheduleKeyDeletion", {400, R"({"__type":"KMSInternal"})"});
        CreateMasterKeyRet_t ret;
        EXPECT_EQ(create(*provider("us-east-1"), ret), AWSKeyProvider::kStatusFailed) << c.what;
        // The list names the key even when the stub refuses the deletion, so it proves the request
        // was sent; whether it took effect is seen from liveKeys on the next line.
        EXPECT_EQ(kms.deletedKeys(), std::vector<std::string>{"key-1"}) << c.what;
        // A refused deletion leaves the key live: the left side is then false and so is the right.
        // In the other three cases both are true.
        EXPECT_EQ(kms.liveKeys().empty(), !c.deletionRefused) << c.what;
    }
}

// The provider signs with a secret the stub does not share, so the signatures differ and the stub
// answers InvalidSignatureException. That answer has to reach the log, and the secret used for
// signing must not.
TEST_F(AwsProvider, AWrongSecretIsRefusedByTheService) {
    AwsKmsStub kms({AWSKeyProvider::endpointHost("eu-west-1")}, "AKIDEXAMPLE", "wJalrXUtnFEMI");
    auto p = provider("eu-west-1", "another-secret");
    CreateMasterKeyRet_t ret;
    EXPECT_EQ(create(*p, ret), 191);
    EXPECT_TRUE(log.contains("InvalidSignatureException"));
    EXPECT_FALSE(log.contains("another-secret"));
}

TEST_F(AwsProvider, AHungServiceFailsWithinTheTimeOut) {
    AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKIDEXAMPLE", "wJalrXUtnFEMI");
    // The third member makes the stub hold its answer back, so the call can end only through the
    // client's time-out.
    kms.answer("TrentService.Decrypt", {200, "{}", true});
    zk::settings::set("Http", "REQUEST_TIMEOUT_MS", "300");
    auto p = provider("us-east-1");
    GetMasterKeyArgs_t args;
    args.encryptedKey = "blob-1";
    GetMasterKeyRet_t ret;
    // The steady clock is used because the fixture has replaced the wall clock with a fixed time.
    // Three seconds leave a slow machine ten times the 300 ms limit.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p->getMasterKey(args, ret), 191);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// Regions that begin with "cn-" get the suffix amazonaws.com.cn and the others amazonaws.com,
// including a region name the provider has never heard of. An empty region is not refused at this
// point: it leaves two dots in a row in the address.
TEST_F(AwsProvider, EndpointsFollowThePartitionRule) {
    struct Case {
        const char* region;
        const char* url;
    };
    const Case cases[] = {
        {"us-east-1", "https://kms.us-east-1.amazonaws.com"},
        {"us-gov-west-1", "https://kms.us-gov-west-1.amazonaws.com"},
        {"cn-north-1", "https://kms.cn-north-1.amazonaws.com.cn"},
        {"cn-northwest-1", "https://kms.cn-northwest-1.amazonaws.com.cn"},
        {"xx-new-9", "https://kms.xx-new-9.amazonaws.com"},
        {"", "https://kms..amazonaws.com"},
    };
    for (const auto& c : cases) EXPECT_EQ(provider(c.region)->getEndpointUrl(), c.url);
}

TEST_F(AwsProvider, TheDeploymentProxyIsUsedOnlyWhenFullyGiven) {
    AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKIDEXAMPLE", "wJalrXUtnFEMI");
    struct Case {
        const char* use;
        const char* site;
        bool reachesService;
    };
    // 127.0.0.1:1 has no proxy: a request sent through it fails.
    const Case cases[] = {{"1", "127.0.0.1", false}, {"1", "0.0.0.0", true}, {"0", "127.0.0.1", true}};
    for (const auto& c : cases) {
        ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_USE_HTTP_PROXY", std::string(c.use)), 0);
        ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_SITE", std::string(c.site)), 0);
        ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_PORT", 1), 0);
        CreateMasterKeyRet_t ret;
        EXPECT_EQ(create(*provider("us-east-1"), ret), c.reachesService ? 0 : 191) << c.use << " " << c.site;
    }
}

// A proxy setting that libcurl refuses (over its 8,000,000-byte limit for a
// text) leaves the provider without a client: nothing is sent, not even past
// the proxy.
TEST_F(AwsProvider, AProxySettingTheClientRefusesSendsNothing) {
    AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKIDEXAMPLE", "wJalrXUtnFEMI");
    // One byte over the limit, the shortest text that libcurl refuses.
    const std::string tooLong(8'000'001, 'p');
    struct Case {
        std::string site, user;
        const char* line;
    };
    // Each case makes a different option fail. The first stops at the proxy's name; the second has
    // an acceptable name, so set-up gets as far as the login before it is refused.
    const Case cases[] = {
        {tooLong, "", "Error: Failed to set HTTP proxy name and port."},
        {"proxy.test.example", tooLong, "Error: Failed to set HTTP proxy user and password."},
    };
    ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_USE_HTTP_PROXY", std::string("1")), 0);
    ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_PORT", std::string("3128")), 0);
    // The switch and a password that is not empty are needed for the second case: without them the
    // overlong user would never be passed to the client and nothing would fail.
    ASSERT_EQ(ZKGlobalParam::set("HUBRIX_USE_PROXY_AUTHENTICATION", std::string("1")), 0);
    ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_PASSWORD", std::string("proxy-pass-77")), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        log.clear();
        ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_SITE", c.site), 0);
        ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_USER", c.user), 0);
        CreateMasterKeyRet_t ret;
        EXPECT_EQ(create(*provider("us-east-1"), ret), 191);
        EXPECT_TRUE(ret.masterKeyId.empty());
        EXPECT_TRUE(kms.requests().empty());
        EXPECT_TRUE(log.contains(c.line));
        // The next checks follow the failure outwards: the option is refused, the request finds no
        // client, and the create call reports its own error. No reply exists, so a parsing error
        // in the log would mean that the provider had gone on after the failed send.
        EXPECT_TRUE(log.contains("Error: Curl object is not initialized."));
        EXPECT_TRUE(log.contains("Error: Failed to create key with AWS key provider [kms1]"));
        EXPECT_FALSE(log.contains("Failed to parse"));
    }
}

// A certificate file setting that libcurl refuses fails the client's set-up:
// the provider sends nothing rather than a request that trusts any authority.
TEST_F(AwsProvider, ACertificateFileTheClientRefusesSendsNothing) {
    AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKIDEXAMPLE", "wJalrXUtnFEMI");
    // Set before the provider is built, since the certificate file is given to the client during
    // set-up. The length is again one byte over what libcurl takes.
    zk::settings::set("Http", "CA_FILE", std::string(8'000'001, 'c'));
    CreateMasterKeyRet_t ret;
    EXPECT_EQ(create(*provider("us-east-1"), ret), 191);
    EXPECT_TRUE(ret.masterKeyId.empty());
    EXPECT_TRUE(kms.requests().empty());
    EXPECT_TRUE(log.contains("Error: Failed to Initialize Curl Library."));
    EXPECT_TRUE(log.contains("Error: Curl object is not initialized."));
}

// The proxy's login goes to the client only when switched on with a user and
// a password that are both non-empty; without it the proxy is still used.
TEST_F(AwsProvider, TheProxyLoginIsSetOnlyWhenSwitchedOnAndComplete) {
    using Options = std::vector<std::pair<int, std::string>>;
    // The pairs stand in the order in which the client receives them, and the comparison below is
    // exact: an option that is missing, added or moved fails the test.
    const Options plain = {{101, "0"}, {10004, "proxy.test.example:3128"}};
    Options withLogin = plain;
    // User and password go over as a single text joined by a colon, after the options for the
    // proxy itself.
    withLogin.push_back({10006, "proxyuser:proxy-pass-77"});
    struct Case {
        const char* what;
        const char *authentication, *user, *password;
        Options expected;
    };
    const Case cases[] = {
        {"login", "1", "proxyuser", "proxy-pass-77", withLogin},
        {"an empty password", "1", "proxyuser", "", plain},
        {"an empty user", "1", "", "proxy-pass-77", plain},
        {"login switched off", "0", "proxyuser", "proxy-pass-77", plain},
    };
    ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_USE_HTTP_PROXY", std::string("1")), 0);
    ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_SITE", std::string("proxy.test.example")), 0);
    ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_PORT", std::string("3128")), 0);
    for (const auto& c : cases) {
        ASSERT_EQ(ZKGlobalParam::set("HUBRIX_USE_PROXY_AUTHENTICATION", std::string(c.authentication)), 0);
        ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_USER", std::string(c.user)), 0);
        ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_PASSWORD", std::string(c.password)), 0);
        // Recording is switched on again for every case so that the list holds the options of one
        // provider; options carried over from the case before would break the exact comparison.
        ZKLibCurl::recordOptions(true);
        // The provider is dropped at once. Building it is enough, as the proxy options are set in
        // the constructor and no request is needed to see them.
        provider("us-east-1");
        EXPECT_EQ(ZKLibCurl::recordedOptions(), c.expected) << c.what;
    }
    // The recorder is static and would go on recording in later tests.
    ZKLibCurl::recordOptions(false);
}

}  // namespace
