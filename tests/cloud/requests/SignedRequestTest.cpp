/*
 * Sends requests with an initialised AMTarnel to a stub service and checks both ends: what
 * arrived, and what the caller gets back as code, response text and log lines. The stub is given
 * answers per method and path, records every request and judges its signature. The environment
 * supplies the credential and records the pauses between attempts, so retries can be counted
 * without relying on timing. Tests that need another certificate setting or an unready client
 * create a client of their own.
 */
#include <gtest/gtest.h>

#include "tests/cloud/requests/TarnelRequestFixture.h"

namespace tarnel::test {
namespace {

class TarnelSignedRequest : public TarnelRequestFixture {
protected:
    // Initialisation reads the credential that env has stored. Members are built in the order of
    // their declaration and before SetUp() runs, so env has to stay a member created by then.
    void SetUp() override { ASSERT_EQ(tarnel.initialize(), 0); }

    static std::string url(const std::string& path) { return TarnelServiceStub::endpoint() + path; }

    TarnelEnvironment env{catalog};
    AMTarnel tarnel;
};

TEST_F(TarnelSignedRequest, EveryKindCarriesTheEightHeadersAndTheSignatureOfItsBody) {
    struct Case {
        ZKLibCurl::RequestType kind;
        const char* method;
        std::string body;
    };
    const Case cases[] = {
        {ZKLibCurl::kPost, "POST", R"({"storageAccountName":"acct1","container":"c1"})"},
        {ZKLibCurl::kPut, "PUT", ""},  // the signature of no bytes
        {ZKLibCurl::kDelete, "DELETE", R"({"container":"c2"})"},
    };
    // Only the POST gets a scripted reply. Its two secret values must be masked in the log line
    // checked at the end.
    stub.answer("POST", "/api/kinds", {{200, R"({"record":{"password":"pw-in-reply"},"tarnelToken":"tt-in-reply"})"}});
    extraSecrets = {"pw-in-reply", "tt-in-reply"};
    for (const auto& c : cases) {
        std::string response;
        EXPECT_EQ(tarnel.sendHttpRequest(c.kind, url("/api/kinds"), c.body, response), 0) << c.method;
    }
    const auto requests = requestsTo("/api/kinds");
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, cases[i].method);
        EXPECT_EQ(requests[i].body, cases[i].body);
        EXPECT_TRUE(requests[i].headersPresent && requests[i].signatureMatches) << requests[i].fault;
    }
    // Three requests lead to three token requests, so a token is not kept from one request to the
    // next.
    EXPECT_EQ(ZKCloudAuthLib::tokenRequests(), 3) << "a token for every request";
    EXPECT_EQ(ZKCloudAuthLib::lastScope(), TarnelEnvironment::kScope);
    EXPECT_TRUE(log.contains("Sending request [https://tarnel.test.example/api/kinds] [{\"storageAccountName\""));
    EXPECT_TRUE(log.contains(R"(Received response [{"record":{"password":"***"},"tarnelToken":"***"}])"));
}

TEST_F(TarnelSignedRequest, ThrottledAndFailedRequestsAreRetriedWithPausesAndFullStorageIsNot) {
    struct Case {
        const char* path;
        std::vector<TarnelServiceStub::Answer> answers;
        int code;
        size_t attempts;
        std::string response;  // "unchanged": the argument keeps what it held
    };
    // Throttling ends in 44149 and other server errors in 44220, each after three attempts; 507
    // gives up at once with 20208. The last 200 in the throttled and failing rows is never
    // fetched: a fourth attempt would take it and turn the result into success.
    const Case cases[] = {
        {"/throttled", {{429, "{}"}, {429, "{}"}, {429, "{}"}, {200, "{}"}}, 44149, 3, "unchanged"},
        {"/full", {{507, R"({"message":"no space"})"}, {200, "{}"}}, 20208, 1, "unchanged"},
        {"/failing", {{500, "{}"}, {502, "{}"}, {500, "{}"}, {200, "{}"}}, 44220, 3, "unchanged"},
        {"/recovering", {{500, R"({"secret":"s-in-error"})"}, {200, R"({"done":true})"}}, 0, 2, R"({"done":true})"},
    };
    extraSecrets = {"s-in-error"};
    for (const auto& c : cases) {
        stub.answer("POST", c.path, c.answers);
        const size_t pausesBefore = env.sleeps().size();
        std::string response = "unchanged";
        EXPECT_EQ(tarnel.sendHttpRequest(ZKLibCurl::kPost, url(c.path), "{}", response), c.code) << c.path;
        EXPECT_EQ(response, c.response) << c.path;

        const auto requests = requestsTo(c.path);
        ASSERT_EQ(requests.size(), c.attempts) << c.path;
        const auto sleeps = env.sleeps();
        // The list of pauses grows through all the cases, so the part recorded before this one is
        // cut off.
        const std::vector<uint64_t> pauses(sleeps.begin() + static_cast<long>(pausesBefore), sleeps.end());
        // A pause follows every failed attempt that may be retried, even the third, after which no
        // other comes. Three failures thus give three pauses, the recovering case with two
        // attempts gives one, and full storage gives none.
        const size_t retried = c.code == 0 ? c.attempts - 1 : c.code == 20208 ? 0 : c.attempts;
        EXPECT_EQ(pauses, std::vector<uint64_t>(retried, 10000)) << c.path;
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_TRUE(requests[i].headersPresent && requests[i].signatureMatches) << c.path << ": " << requests[i].fault;
            if (i > 0) {
                // The timestamp is part of the signing key, so a repeated one would mean that the
                // earlier signature was sent again.
                EXPECT_NE(requests[i].header("m-timestamp"), requests[i - 1].header("m-timestamp"))
                    << c.path << ": each attempt is signed anew";
            }
        }
    }
    EXPECT_TRUE(log.contains("Error: Request [https://tarnel.test.example/full] [{}] failed with ErrorCode [507] "
                             "Message [{\"message\":\"no space\"}]"));
    EXPECT_TRUE(log.contains(R"(failed with ErrorCode [500] Message [{"secret":"***"}])"));
}

TEST_F(TarnelSignedRequest, ASuccessWithoutABodyLeavesTheResponseAsItWas) {
    stub.answer("DELETE", "/api/storage/container", {{200, ""}});
    std::string response = "kept";
    EXPECT_EQ(tarnel.sendHttpRequest(ZKLibCurl::kDelete, url("/api/storage/container"), "{}", response), 0);
    EXPECT_EQ(response, "kept");
    // A reply with no body is logged without the bracketed text, which the second check tells
    // apart from an empty pair of brackets.
    EXPECT_TRUE(log.contains("Received response"));
    EXPECT_FALSE(log.contains("Received response ["));
}

TEST_F(TarnelSignedRequest, AServerCertificateOfAnotherAuthorityIsRefused) {
    zk::test::HttpsStub other({"other.test.example"});
    // The setting takes effect through initialisation, so the client from SetUp() would not notice
    // it and a new one is needed. It trusts only the other stub's authority while still calling
    // the usual one.
    zk::settings::set("Http", "CA_FILE", other.folder() + "/ca.pem");
    AMTarnel client;
    ASSERT_EQ(client.initialize(), 0);
    std::string response;
    EXPECT_EQ(client.sendHttpRequest(ZKLibCurl::kPost, url("/api/eula"), "{}", response), 44220);
    EXPECT_TRUE(stub.requests().empty());
    // The code logged here is the HTTP status. It is 0 because the connection was refused before
    // any reply could arrive.
    EXPECT_TRUE(log.contains("failed with ErrorCode [0]"));
}

TEST_F(TarnelSignedRequest, AFailedTokenRequestSendsNothing) {
    ZKCloudAuthLib::failToken(true);
    std::string response;
    // The code is the same as for throttling, but this failure is not retried: no pause is
    // recorded and no request leaves.
    EXPECT_EQ(tarnel.sendHttpRequest(ZKLibCurl::kPost, url("/api/eula"), "{}", response), 44149);
    EXPECT_TRUE(stub.requests().empty());
    EXPECT_TRUE(env.sleeps().empty());
    EXPECT_TRUE(log.contains("Error: Getting access token failed with error [The token request for credential"));
    EXPECT_TRUE(log.contains("Error: Failed to set common headers for operation [https://tarnel.test.example/api/eula]."));
}

TEST_F(TarnelSignedRequest, AClientThatWasNeverInitialisedSendsNothing) {
    AMTarnel fresh;
    // The counter belongs to the library and not to this client, so it is compared with its
    // earlier value. That it stays the same shows that the missing initialisation is noticed
    // before a token is requested.
    const int tokensBefore = ZKCloudAuthLib::tokenRequests();
    std::string response = "kept";
    EXPECT_EQ(fresh.sendHttpRequest(ZKLibCurl::kPost, url("/api/eula"), "{}", response), 2);
    EXPECT_EQ(response, "kept");
    EXPECT_TRUE(stub.requests().empty());
    EXPECT_EQ(ZKCloudAuthLib::tokenRequests(), tokensBefore);
    EXPECT_TRUE(log.contains("Error: Curl object is not initialized."));
}

}  // namespace
}  // namespace tarnel::test
