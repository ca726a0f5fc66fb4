#pragma once
// A stand-in of the cloud storage service on a local HTTPS server, and the
// deployment that AMTarnel::initialize readies itself from.
//
// TarnelServiceStub answers every request to https://tarnel.test.example
// (the certificate of a test authority, trusted while it runs): from the
// queue of answers set for its method and path, else 200 with "{}". It
// records each request with a verdict on its eight signed headers: present
// once each, with the JSON content types, version "1.0", a timestamp, the
// deployment's GUID and id "2", the canned access token, and an m-signature
// that is the HMAC-SHA-256 of the body keyed by the service token followed by
// the timestamp.
//
// TarnelEnvironment readies a fresh catalogue: the service credential record
// (endpoint, scope, the enciphered service token), the global parameter
// "Tarnel API Credential ID" naming it and the deployment's GUID; the token
// stand-in hands out the canned token; pauses are recorded instead of slept
// and move the wall clock on by their length; the debug level is 3, so that
// tests see the detail lines. Its destructor undoes the hooks.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/HttpsStub.h"
#include "tests/support/TestCatalog.h"

namespace zk::test {

class TarnelServiceStub {
public:
    static constexpr const char* kHost = "tarnel.test.example";
    static std::string endpoint() { return std::string("https://") + kHost; }

    struct Answer {
        int status;
        std::string body;
    };
    struct Request {
        std::string method, path, body;
        httplib::Headers headers;
        bool headersPresent = false;    // the eight headers, once each, with the expected values
        bool signatureMatches = false;  // m-signature of the body under the service token and m-timestamp
        std::string fault;              // the first thing found wrong, for test messages
        std::string header(const std::string& name) const;
    };

    TarnelServiceStub();
    // The next requests of method ("POST", "PUT", "DELETE", "GET") to path get these answers in turn.
    void answer(const std::string& method, const std::string& path, std::vector<Answer> answers);
    std::vector<Request> requests() const;

private:
    void serve(const httplib::Request& req, httplib::Response& res);

    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Answer>> m_answers;  // by "METHOD path"
    std::vector<Request> m_requests;
    // Last, so that it goes first: its server's threads still serve requests until it stops.
    HttpsStub m_https;
};

class TarnelEnvironment {
public:
    static constexpr const char* kServiceToken = "tarnel-shared-token-4711";
    static constexpr const char* kScope = "api://tarnel.test.example/.default";
    static constexpr const char* kTokenType = "Bearer";
    static constexpr const char* kAccessToken = "tarnel-access-token-0815";
    static constexpr const char* kDeploymentGuid = "5F0C2A6E-9B1D-4E37-8C55-2D7A61B04F93";

    struct Options {
        bool setParameter = true;  // false: "Tarnel API Credential ID" stays unset
        bool tokenFails = false;   // every token request fails
    };

    explicit TarnelEnvironment(TestCatalog& catalog) : TarnelEnvironment(catalog, Options()) {}
    TarnelEnvironment(TestCatalog& catalog, Options options);
    ~TarnelEnvironment();
    TarnelEnvironment(const TarnelEnvironment&) = delete;
    TarnelEnvironment& operator=(const TarnelEnvironment&) = delete;

    int credentialId() const { return m_credentialId; }
    // The pauses asked for, in milliseconds.
    std::vector<uint64_t> sleeps() const;

private:
    mutable std::mutex m_mutex;
    std::vector<uint64_t> m_sleeps;
    int64_t m_clock = 0;
    int m_credentialId = 0;
};

}  // namespace zk::test
