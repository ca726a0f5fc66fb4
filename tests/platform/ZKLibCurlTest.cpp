/*
 * Runs the HTTP client against an HTTPS stub in the same process, reached under a real service's
 * host name. The stub's handlers write parts of each request into the reply, so a test reads back
 * what the client really sent. The other tests cover failures: an error status, a peer that must
 * not be accepted, and a service that does not answer. A client is initialised first, then given
 * headers, then sends, and its status and reply are read after that.
 */
#include "platform/http/ZKLibCurl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/settings/Settings.h"
#include "tests/support/HttpsStub.h"

namespace {

using zk::test::HttpsStub;

constexpr const char* kHost = "kms.us-east-1.amazonaws.com";

class ZKLibCurlTest : public ::testing::Test {
protected:
    void SetUp() override {
        stub.server().Post("/", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("{\"got\":\"" + req.body + "\",\"type\":\"" + req.get_header_value("Content-Type") +
                                "\",\"target\":\"" + req.get_header_value("X-Amz-Target") + "\"}",
                            "application/json");
        });
        stub.server().Post("/refused", [](const httplib::Request&, httplib::Response& res) {
            res.status = 400;
            res.set_content("{\"__type\":\"AccessDeniedException\"}", "application/json");
        });
        stub.server().Delete("/keys/k1", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("deleted " + req.body, "text/plain");
        });
        stub.server().Get("/keys/k1", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("key " + req.method + " " + req.body, "text/plain");
        });
        stub.server().Post("/hung", [this](const httplib::Request&, httplib::Response& res) {
            stub.hang();
            res.set_content("late", "text/plain");
        });
        stub.start();
    }
    // The settings outlive the fixture, so the 300 ms limit of one test would otherwise apply to
    // those run after it.
    void TearDown() override { zk::settings::erase("Http", "REQUEST_TIMEOUT_MS"); }

    static std::string url(const std::string& path) { return std::string("https://") + kHost + path; }
    // Uses the length the client reports, so a zero byte in a reply would not cut the text short.
    static std::string reply(ZKLibCurl& curl) {
        size_t length = 0;
        const char* text = curl.GetHttpResponse(length);
        return std::string(text, length);
    }

    // Google Test makes a new fixture object for each test, so each one has its own stub and port.
    HttpsStub stub{{kHost}};
};

TEST_F(ZKLibCurlTest, RequestsCarryTheirHeadersAndBodyAndGiveTheReply) {
    ZKLibCurl curl;
    ASSERT_EQ(curl.ZKLibCurlInit("application/x-amz-json-1.1"), 1);
    // Added only to be freed: if the list survived, "TrentService.Old" could turn up in the echoed
    // target.
    ASSERT_TRUE(curl.ZKLibCurlAppendHeader(0, "X-Amz-Target: TrentService.Old"));
    curl.ZKLibCurlFreeHttpHeaderList();
    ASSERT_TRUE(curl.ZKLibCurlAppendHeader(0, "X-Amz-Target: TrentService.CreateKey"));
    const std::string body = "{}";
    ASSERT_TRUE(curl.ZKLibCurlSendHttpReq(ZKLibCurl::kPost, url("/"), body.data(), body.size()));
    EXPECT_EQ(curl.GetHttpErrorCode(), 200);
    // The client's content type stands in for a missing header line; the freed list is gone.
    EXPECT_EQ(reply(curl),
              "{\"got\":\"{}\",\"type\":\"application/x-amz-json-1.1\",\"target\":\"TrentService.CreateKey\"}");

    // The same client goes on to other methods. The echo ends right after "deleted ", which shows
    // that the "{}" of the earlier POST is not sent again.
    ASSERT_TRUE(curl.ZKLibCurlSendHttpReq(ZKLibCurl::kDelete, url("/keys/k1"), nullptr, 0));
    EXPECT_EQ(reply(curl), "deleted ");
    ASSERT_TRUE(curl.ZKLibCurlSendHttpReq(ZKLibCurl::kGet, url("/keys/k1"), nullptr, 0));
    EXPECT_EQ(reply(curl), "key GET ");

    // A request type the client does not know is refused before anything is sent.
    EXPECT_FALSE(curl.ZKLibCurlSendHttpReq(99, url("/keys/k1"), nullptr, 0));
    // The 200 and the text of the previous request must not remain after a refused one.
    EXPECT_EQ(curl.GetHttpErrorCode(), 0);
    EXPECT_EQ(reply(curl), "");
}

TEST_F(ZKLibCurlTest, AnHttpErrorFailsAndKeepsItsStatusAndBody) {
    ZKLibCurl curl;
    ASSERT_EQ(curl.ZKLibCurlInit("application/json"), 1);
    EXPECT_FALSE(curl.ZKLibCurlSendHttpReq(ZKLibCurl::kPost, url("/refused"), "x", 1));
    EXPECT_EQ(curl.GetHttpErrorCode(), 400);
    EXPECT_EQ(reply(curl), "{\"__type\":\"AccessDeniedException\"}");
}

TEST_F(ZKLibCurlTest, UnverifiedPeersAndPlainHttpAreRefused) {
    HttpsStub other({"other.example.com"});  // an authority of its own
    const std::string ours = stub.folder() + "/ca.pem";
    const std::string port = std::to_string(stub.port());
    struct Case {
        const char* what;
        std::string caFile, host, url;
    };
    // Each case has one thing wrong and the rest right, so the failure can only come from what its
    // text names.
    const Case cases[] = {
        {"certificate of an authority not trusted", other.folder() + "/ca.pem", kHost, url("/")},
        {"host name that is not the certificate's", ours, "wrong.example.com", "https://wrong.example.com/"},
        {"plain http", ours, kHost, std::string("http://") + kHost + ":" + port + "/"},
    };
    for (const auto& c : cases) {
        zk::settings::set("Http", "CA_FILE", c.caFile);
        // Sends both the default port 443 and the stub's own port, which the plain http address
        // names, to the stub on 127.0.0.1. Without this the requests could fail on name lookup and
        // prove nothing.
        ZKLibCurl::setConnectTo({c.host + ":443:127.0.0.1:" + port, c.host + ":" + port + ":127.0.0.1:" + port});
        ZKLibCurl curl;
        ASSERT_EQ(curl.ZKLibCurlInit("application/json"), 1);
        EXPECT_FALSE(curl.ZKLibCurlSendHttpReq(ZKLibCurl::kPost, c.url, "x", 1)) << c.what;
        // An HTTP error also returns false, but with its status, as 400 above. Zero shows that no
        // reply was taken at all.
        EXPECT_EQ(curl.GetHttpErrorCode(), 0) << c.what;
    }
}

TEST_F(ZKLibCurlTest, AHungServiceFailsTheRequestWithinTheTimeOut) {
    zk::settings::set("Http", "REQUEST_TIMEOUT_MS", "300");
    ZKLibCurl curl;
    ASSERT_EQ(curl.ZKLibCurlInit("application/json"), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(curl.ZKLibCurlSendHttpReq(ZKLibCurl::kPost, url("/hung"), "x", 1));
    // Ten times the 300 ms limit, which leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // Preset to a value other than zero, so the check proves that the call writes the length.
    size_t length = 99;
    curl.GetHttpResponse(length);
    EXPECT_EQ(length, 0u);
}

}  // namespace
