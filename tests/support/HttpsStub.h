#pragma once
// A local HTTPS server standing in for an outside service: it listens on
// 127.0.0.1 on a free port with a certificate of a test authority made at
// start, for the host names it is given. While it runs, the HTTP client
// trusts that authority only (setting "Http"/"CA_FILE") and sends the
// connections for those hosts (port 443) to it, so the client's own peer and
// host checks run as against the real service.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zk::test {

class HttpsStub {
public:
    // With askClientCert the server asks clients for a certificate, which
    // handlers check with hasTrustedClientCert.
    explicit HttpsStub(std::vector<std::string> hosts, bool askClientCert = false);
    ~HttpsStub();
    HttpsStub(const HttpsStub&) = delete;
    HttpsStub& operator=(const HttpsStub&) = delete;

    // Register the handlers, then start.
    httplib::Server& server() { return *m_server; }
    void start();

    int port() const { return m_port; }
    const std::string& folder() const { return m_folder; }
    // A client certificate and its private key (enciphered under
    // clientKeyPassword) in one PEM file, signed by the test authority.
    std::string clientCertFile() const { return m_folder + "/client.pem"; }
    static constexpr const char* clientKeyPassword = "client-key-pass";

    // The request came with a client certificate that the test authority signed.
    static bool hasTrustedClientCert(const httplib::Request& req);

    // For a handler that must not answer in time: waits until the stub stops.
    void hang();

private:
    std::vector<std::string> m_hosts;
    std::string m_folder;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
};

}  // namespace zk::test
