// The Azure Key Vault provider against a local stand-in vault and token
// endpoint: tokens per request, local wrapping in pieces, the vault's
// unwrapping, and the failures of each step.
#include "keys/providers/AzureKeyProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/crypto/ZKPassword.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKGlobalParam.h"
#include "tests/keys/AzureKeyVaultStub.h"
#include "tests/keys/KeysTestKit.h"

namespace {

using zk::test::AzureKeyVaultStub;

// Holds a stub that plays both the vault and the token endpoint, and helpers that build a provider
// for it and call create and get. GoogleTest makes a new fixture object per test, so recorded
// requests, held keys and replaced answers do not pass from one test to the next.
class AzureProvider : public zk::test::KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        // Token requests go to the stub's host instead of the public sign-in service. This must
        // come before a provider is built or used.
        zk::settings::set("AzureKeyVault", "TOKEN_URL",
                          std::string("https://") + AzureKeyVaultStub::kTokenHost + "/organizations/oauth2/v2.0/token");
        // The provider expects the certificate's password in its stored, encrypted form. A plain
        // one leaves it without a client, as a later test shows.
        ASSERT_EQ(ZKPassword::encrypt(zk::test::HttpsStub::clientKeyPassword, certPassword), ZKPassword::kOk);
    }
    void TearDown() override {
        // These settings are global and would otherwise reach the tests of other fixtures in the
        // same process.
        for (const char* key : {"TOKEN_URL", "DNS_SUFFIX"}) zk::settings::erase("AzureKeyVault", key);
        zk::settings::erase("Http", "REQUEST_TIMEOUT_MS");
        KeysTest::TearDown();
    }

    // An empty certFile stands for the stub's own client certificate. An empty endpoint is passed
    // on as it is and makes the provider take the vault's suffix from the settings.
    std::unique_ptr<AzureKeyProvider> provider(int encType = 3, int keyLength = 128, std::string certFile = "",
                                               const std::string& endpoint = "") {
        ProviderProperties properties;
        properties.certPassword = certPassword;
        auto& credentials = properties.azureCredentials;
        credentials.setText(App::AzureCredentialInfo::kCertificateFile,
                            certFile.empty() ? vault.clientCertFile() : certFile);
        credentials.setText(App::AzureCredentialInfo::kKeyVaultName, "testvault");
        credentials.setText(App::AzureCredentialInfo::kEndpoint, endpoint);
        return std::make_unique<AzureKeyProvider>("vault1", encType, keyLength, properties, 21, 1, nullptr);
    }
    static int create(AzureKeyProvider& p, const std::string& keyHex, CreateMasterKeyRet_t& ret) {
        CreateMasterKeyArgs_t args;
        args.entityId = 9;
        args.entityType = kEntityCompany;
        args.dataKeyHex = keyHex;
        return p.createMasterKey(args, ret);
    }
    static int get(AzureKeyProvider& p, const std::string& id, const std::string& wrapped, GetMasterKeyRet_t& ret) {
        GetMasterKeyArgs_t args;
        args.masterKeyId = id;
        args.encryptedKey = wrapped;
        return p.getMasterKey(args, ret);
    }
    int countOf(const std::string& operation) const {
        int n = 0;
        // The comparison adds 1 or 0. The count runs over the whole test, so a test that needs the
        // number for one step takes a difference.
        for (const auto& r : vault.requests()) n += r.operation == operation;
        return n;
    }

    AzureKeyVaultStub vault;
    std::string certPassword;
    // Sixteen bytes in hex, short enough for the wrapped form to fit in one piece.
    const std::string dataKey = "00112233445566778899aabbccddeeff";
};

// Follows one key through create, get and revoke, and counts the tokens on the way.
TEST_F(AzureProvider, CreateGetAndRevokeWithATokenForEveryRequest) {
    auto p = provider();
    CreateMasterKeyRet_t created;
    ASSERT_EQ(create(*p, dataKey, created), 0);
    // The provider was built with 3 and reports 201: unlike the AWS provider, it sets encType
    // itself.
    EXPECT_EQ(created.encType, 201);
    EXPECT_TRUE(created.isEncrypted);
    EXPECT_TRUE(created.masterKeyHex.empty());
    // A dot separates pieces. Sixteen bytes of key become 24 when wrapped and 32 with the header,
    // well below 192, so there is a single piece and no dot.
    EXPECT_EQ(created.encryptedKey.find('.'), std::string::npos);
    // The key's name is a random (version 4) UUID: the third group begins with 4 and the fourth
    // with 8, 9, a or b. After the slash comes the version that the vault gave the key. The first
    // capture is the name alone, which the revoke check needs.
    const std::regex keyId("([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})/v1abc");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(created.masterKeyId, match, keyId)) << created.masterKeyId;
    const std::string keyName = match[1];
    // Index 0 is the request for a token, so the first request to the vault itself is at index 1.
    EXPECT_EQ(nlohmann::json::parse(vault.requests()[1].body),
              nlohmann::json::parse(R"({"kty":"RSA-HSM","key_size":2048,
                                        "tags":{"x-QuenbryQuadrel":"LocalCS","x-QuenbryQuadrelGUID":"guid-1"}})"));

    GetMasterKeyRet_t got;
    ASSERT_EQ(get(*p, created.masterKeyId, created.encryptedKey, got), 0);
    EXPECT_EQ(got.dataKeyHex, dataKey);
    EXPECT_TRUE(got.isDecrypted);
    EXPECT_TRUE(got.masterKeyHex.empty());

    RevokeMasterKeyArgs_t revokeArgs;
    revokeArgs.masterKeyId = created.masterKeyId;
    ASSERT_EQ(p->revokeMasterKey(revokeArgs), 0);
    // Deleting uses the name without the version: from an id of the form name/v1abc only the part
    // before the slash goes into the path.
    EXPECT_EQ(vault.requests().back().path, "/keys/" + keyName);
    EXPECT_EQ(vault.tokensGiven(), 3);  // one per vault request; the vault takes each token once
    // The vault no longer holds the key, so a second revoke is an error and not a silent success.
    EXPECT_EQ(p->revokeMasterKey(revokeArgs), 180);  // gone
}

TEST_F(AzureProvider, KeyTypeAndLengthOfTheVaultKey) {
    struct Case {
        int encType, keyLength;
        const char* kty;
        int keySize;
    };
    // Lengths below 2048 are raised to it, as 1024 and 2047 show, while 3072 is passed on
    // unchanged. The type 1001 asks for a software key, "RSA"; the other two get "RSA-HSM".
    const Case cases[] = {{1001, 1024, "RSA", 2048}, {0, 2047, "RSA-HSM", 2048}, {7, 3072, "RSA-HSM", 3072}};
    for (const auto& c : cases) {
        CreateMasterKeyRet_t ret;
        ASSERT_EQ(create(*provider(c.encType, c.keyLength), dataKey, ret), 0);
        // The last request being the create shows that wrapping needs nothing more from the vault
        // than the public key in its reply.
        ASSERT_EQ(vault.requests().back().operation, "create");  // the data key is wrapped here, not there
        const auto body = nlohmann::json::parse(vault.requests().back().body);
        EXPECT_EQ(body["kty"], c.kty);
        EXPECT_EQ(body["key_size"], c.keySize);
    }
}

TEST_F(AzureProvider, LongWrappedKeysTravelInPiecesOf192Bytes) {
    // The wrapped form is an 8-byte header and the key wrapped with padding
    // (its length rounded up to 8, plus 8): 176 bytes of key make 192, one more
    // 200, and 1528 make 1544, eight pieces and 8 bytes over.
    struct Case {
        size_t keyBytes;
        size_t pieces;
    };
    for (const Case c : {Case{176, 1}, Case{177, 2}, Case{1528, 9}}) {
        std::string keyHex;
        // Two hex digits make one byte, so the text is twice as long as the key.
        for (size_t i = 0; i < c.keyBytes; ++i) keyHex += "a5";
        auto p = provider();
        CreateMasterKeyRet_t created;
        ASSERT_EQ(create(*p, keyHex, created), 0);
        // Pieces are joined by dots, so there is one more piece than there are dots; 1528 bytes of
        // key give eight dots.
        EXPECT_EQ(static_cast<size_t>(std::count(created.encryptedKey.begin(), created.encryptedKey.end(), '.')) + 1,
                  c.pieces);
        const int unwrapsBefore = countOf("unwrap");
        GetMasterKeyRet_t got;
        // Empty pieces (separators in a row, or at the end) are skipped.
        ASSERT_EQ(get(*p, created.masterKeyId, "." + created.encryptedKey + "..", got), 0);
        EXPECT_EQ(got.dataKeyHex, keyHex);
        // Each piece costs one unwrap request. The stub keeps its records through the loop, hence
        // the difference, which also proves that the empty pieces added above sent nothing.
        EXPECT_EQ(countOf("unwrap") - unwrapsBefore, static_cast<int>(c.pieces));
    }
}

// Answers the create request with replies that lack something or are malformed. Tokens are still
// given out normally, so the failure lies in the handling of the vault's reply.
TEST_F(AzureProvider, BadCreateAnswersFail) {
    const std::string kid = R"("kid":"https://testvault.vault.azure.net/keys/k1/v1")";
    struct Case {
        AzureKeyVaultStub::Answer answer;
        int status;
        const char* line;
    };
    // The status tells which step failed: 215 while the key is made and its reply read, 216 once
    // the wrapping has begun. The last case has every field, but its modulus has a character
    // outside the Base64 alphabet, so reading the reply succeeds and the wrapping fails. The key
    // ids with another path or with "../" and "?" are refused because the id is later put into
    // request paths.
    const Case cases[] = {
        {{403, R"({"error":{"code":"Forbidden"}})"}, 215, "failed with ErrorCode [403] Message [{\"error\""},
        {{200, ""}, 215, "Error: Empty response received for request"},
        {{200, "[1]"}, 215, "Error: Failed to parse create response"},
        {{200, "<html>busy</html>"}, 215, "Error: Failed to parse create response"},
        {{200, R"({"tags":{}})"}, 215, "Error: Invalid create response"},
        {{200, R"({"key":{}})"}, 215, "Error: Invalid create response"},
        {{200, R"({"key":{"n":"AQAB","e":"AQAB"}})"}, 215, "Error: KeyId missing from create response"},
        {{200, R"({"key":{"kid":"https://v/secrets/k1","n":"AQAB","e":"AQAB"}})"}, 215, "Error: Invalid keyId"},
        {{200, R"({"key":{"kid":"https://v/keys/k1/../x?y","n":"AQAB","e":"AQAB"}})"}, 215, "Error: Invalid keyId"},
        {{200, R"({"key":{)" + kid + R"(,"e":"AQAB"}})"}, 215, "Error: Modulus missing from create response"},
        {{200, R"({"key":{)" + kid + R"(,"n":"AQAB"}})"}, 215, "Error: Exponent missing from create response"},
        {{200, R"({"key":{)" + kid + R"(,"n":"AQ!B","e":"AQAB"}})"}, 216,
         "Error: Encrypt key using master key failed with error"},
    };
    for (const auto& c : cases) {
        vault.answer("create", c.answer);
        CreateMasterKeyRet_t ret;
        EXPECT_EQ(create(*provider(), dataKey, ret), c.status) << c.answer.body;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        EXPECT_FALSE(ret.isEncrypted);
        // The id stays empty even in the last case, where the reply did name a key. The caller is
        // never left with the id of a key that wraps nothing.
        EXPECT_TRUE(ret.masterKeyId.empty());
        log.clear();
    }
}

// A copy the catalogue does not hold gets no key: nothing is asked of the vault.
TEST_F(AzureProvider, AKeyForAnUnknownCopyIsNotCreated) {
    auto p = provider();
    CreateMasterKeyArgs_t args;
    // The catalogue has no copy 404, and the lookup for the tags comes first. The stub also
    // records token requests, so an empty list means that not even a token was fetched.
    args.entityId = 404;
    args.entityType = kEntityCopy;
    args.dataKeyHex = dataKey;
    CreateMasterKeyRet_t ret;
    EXPECT_EQ(p->createMasterKey(args, ret), KeyProvider::kStatusFailed);
    EXPECT_TRUE(ret.masterKeyId.empty());
    EXPECT_TRUE(vault.requests().empty());
    EXPECT_TRUE(log.contains("Error: Failed to get attributes. ErrorCode [2]."));
}

// A proxy setting that libcurl refuses (over its 8,000,000-byte limit for a
// text) leaves the provider without a client: nothing is sent.
TEST_F(AzureProvider, AProxySettingTheClientRefusesSendsNothing) {
    ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_USE_HTTP_PROXY", std::string("1")), 0);
    // The setting is read when the provider sets up its client. The failed set-up shows up as the
    // ordinary create status, 215, and the cause is in the log.
    ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_SITE", std::string(8'000'001, 'p')), 0);
    ASSERT_EQ(ZKGlobalParam::set("SENDLOGS_HTTP_PROXY_PORT", std::string("3128")), 0);
    CreateMasterKeyRet_t ret;
    EXPECT_EQ(create(*provider(), dataKey, ret), 215);
    EXPECT_TRUE(ret.masterKeyId.empty());
    EXPECT_TRUE(vault.requests().empty());
    EXPECT_TRUE(log.contains("Error: Initializing curl lib failed with error ["));
}

// A key made in the vault for a wrap that then fails is deleted at once:
// nothing the caller keeps names it.
TEST_F(AzureProvider, AKeyWhoseWrapFailsIsDeleted) {
    CreateMasterKeyRet_t ret;
    // The data key is decoded only after the vault has made its key, so text that is not hex fails
    // at the wrapping, with 216 and not 215. By then a key exists in the vault and has to be
    // removed.
    EXPECT_EQ(create(*provider(), "not hex", ret), 216);
    EXPECT_TRUE(ret.masterKeyId.empty());
    EXPECT_TRUE(vault.heldKeys().empty());
    // The counterpart: a provider that deleted its key on every path would pass the checks above
    // and fail here.
    ASSERT_EQ(create(*provider(), dataKey, ret), 0);  // the vault keeps a key that is used
    EXPECT_EQ(vault.heldKeys().size(), 1u);
}

// A real key is created first, so that id and wrapped text are sound and the failure can come only
// from the replaced unwrap answer.
TEST_F(AzureProvider, BadUnwrapAnswersFail) {
    auto p = provider();
    CreateMasterKeyRet_t created;
    ASSERT_EQ(create(*p, dataKey, created), 0);
    struct Case {
        AzureKeyVaultStub::Answer answer;
        const char* line;
    };
    // The cases go one step further each time: HTTP error, unreadable reply, missing value, failed
    // integrity check, failed unwrapping. The piece "abcdefgh" appears twice: with the extra
    // argument it fails the integrity check, without it the piece passes and is then found not to
    // be a wrapped key.
    const Case cases[] = {
        {{500, R"({"error":{"code":"InternalError"}})"}, "Error: Failed to decrypt key with master key"},
        {{200, "{}"}, "Error: Failed to parse decrypt response."},
        {{200, R"({"kid":"k"})"}, "Error: Empty decrypted key received."},
        {{200, R"({"value":")" + AzureKeyVaultStub::unwrapValue("abcdefgh", 1) + "\"}"}, "Error: Integrity check failed"},
        {{200, R"({"value":"YWJj"})"}, "Error: Integrity check failed"},  // three bytes
        // A sound piece that is no wrapped key.
        {{200, R"({"value":")" + AzureKeyVaultStub::unwrapValue("abcdefgh") + "\"}"}, "Error: Unwrapping key failed with error"},
    };
    for (const auto& c : cases) {
        vault.answer("unwrap", c.answer);
        GetMasterKeyRet_t got;
        EXPECT_EQ(get(*p, created.masterKeyId, created.encryptedKey, got), 217) << c.answer.body;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // The flag stays false so that a caller cannot take a partial result for the data key.
        EXPECT_FALSE(got.isDecrypted);
        log.clear();
    }
    // Ids that would change the request's path never reach the vault.
    const int before = static_cast<int>(vault.requests().size());
    GetMasterKeyRet_t got;
    // The id goes into the address of the unwrap request: "../" would lead out of the keys folder
    // and "?" would begin a query. Both are refused before a token is fetched, since the total
    // number of requests does not change.
    EXPECT_EQ(get(*p, "../secrets/x", created.encryptedKey, got), 217);
    EXPECT_EQ(get(*p, "k1/v1?api-version=1", created.encryptedKey, got), 217);
    EXPECT_EQ(static_cast<int>(vault.requests().size()), before);
}

TEST_F(AzureProvider, DeleteAnsweredWithoutBodyFails) {
    // Success needs a reply body as well as status 200. The key k1 was never created; the replaced
    // answer takes the place of the stub's own lookup. With no body there is no error text to
    // quote, hence the empty brackets at the end of the log line.
    vault.answer("delete", {200, ""});
    RevokeMasterKeyArgs_t args;
    args.masterKeyId = "k1/v1";
    EXPECT_EQ(provider()->revokeMasterKey(args), 180);
    EXPECT_TRUE(log.contains("Error: Failed to delete master key [k1/v1] from Azure key provider [vault1] Error[]."));
}

// Goes through the three operations with credentials that cannot work; each must fail with its own
// status and without reaching the vault.
TEST_F(AzureProvider, WithoutAUsableCertificateNothingIsSent) {
    struct Case {
        const char* what;
        std::string certFile, password;
        const char* line;
    };
    std::string wrongPassword;
    ASSERT_EQ(ZKPassword::encrypt("not the key's password", wrongPassword), ZKPassword::kOk);
    // The first two cases fail while the client is being set up, so there is no client to send
    // with. In the third the password decrypts properly but does not open the certificate's key,
    // which comes to light when the token is requested.
    const Case cases[] = {
        {"missing certificate file", folder + "/missing.pem", certPassword, "Error: Curl object is not initialized."},
        {"password not stored by us", "", "plain", "Error: Curl object is not initialized."},
        {"wrong password", "", wrongPassword, "Error: Getting access token failed with error"},
    };
    for (const auto& c : cases) {
        // The helper copies this member into the provider's properties, so it must be changed
        // before the provider is built.
        certPassword = c.password;
        auto p = provider(3, 128, c.certFile);
        CreateMasterKeyRet_t created;
        GetMasterKeyRet_t got;
        RevokeMasterKeyArgs_t revokeArgs;
        revokeArgs.masterKeyId = "k1/v1";
        EXPECT_EQ(create(*p, dataKey, created), 215) << c.what;
        EXPECT_EQ(get(*p, "k1/v1", "piece", got), 217) << c.what;
        EXPECT_EQ(p->revokeMasterKey(revokeArgs), 180) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what;
        // The counts cover the cases so far, as the stub lives through the whole loop; they must
        // still be zero after the last one.
        EXPECT_EQ(countOf("create") + countOf("unwrap") + countOf("delete"), 0) << c.what;
        log.clear();
    }
}

// A token answer that names no usable token sends nothing to the vault.
TEST_F(AzureProvider, TokenAnswersWithoutATokenFail) {
    // A usable answer needs both access_token and token_type, and the token must be a text: a
    // number is treated like a missing one. A page that is not JSON is reported by its HTTP
    // status, even though that is 200.
    const struct {
        std::string body;
        const char* why;
    } cases[] = {
        {"<html>busy</html>", "failed with HTTP status [200]"},
        {R"({"token_type":"Bearer"})", "The token reply carries no token."},
        {R"({"access_token":"t1"})", "The token reply carries no token."},
        {R"({"access_token":7,"token_type":"Bearer"})", "The token reply carries no token."},
    };
    for (const auto& c : cases) {
        vault.answer("token", {200, c.body});
        CreateMasterKeyRet_t ret;
        EXPECT_EQ(create(*provider(), dataKey, ret), 215) << c.body;
        EXPECT_TRUE(log.contains("Error: Getting access token failed with error")) << c.body;
        EXPECT_TRUE(log.contains(c.why)) << c.body;
        // Token requests were made, so the total is not zero here; what must be missing is the
        // create request that would have carried the token.
        EXPECT_EQ(countOf("create"), 0) << c.body;
        log.clear();
    }
}

TEST_F(AzureProvider, AHungVaultFailsWithinTheTimeOut) {
    // The third member makes the stub hold back the answer to the create request. The token
    // request before it is answered as usual, so the time-out is met at the vault.
    vault.answer("create", {200, "{}", true});
    zk::settings::set("Http", "REQUEST_TIMEOUT_MS", "300");
    auto p = provider();
    CreateMasterKeyRet_t ret;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(create(*p, dataKey, ret), 215);
    // The limit is 300 ms for a request, and two are made; three seconds leave room for both on a
    // slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// With neither a suffix in the record nor a setting, the address ends in vault.azure.net. A suffix
// in the record replaces that, and the setting is used when the record's is empty. A new provider
// is built for each check, so a changed setting is picked up.
TEST_F(AzureProvider, VaultAddressTakesTheRecordsSuffixElseTheSetting) {
    EXPECT_EQ(provider()->getVaultUrl(), "https://testvault.vault.azure.net");
    EXPECT_EQ(provider(3, 128, "", "vault.azure.cn")->getVaultUrl(), "https://testvault.vault.azure.cn");
    zk::settings::set("AzureKeyVault", "DNS_SUFFIX", "vault.usgovcloudapi.net");
    EXPECT_EQ(provider()->getVaultUrl(), "https://testvault.vault.usgovcloudapi.net");
}

}  // namespace
