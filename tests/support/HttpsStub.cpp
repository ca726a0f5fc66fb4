/*
 * Builds a small certificate authority with OpenSSL and runs a local HTTPS server under it, then
 * points the HTTP client at that server. The constructor makes the keys and certificates in memory
 * and writes them as PEM files to a new temporary folder, from which the server loads its own.
 * start() binds a port, serves on a thread and only then changes the client's routes and CA_FILE
 * setting. These lie outside the object, so the destructor resets them. The destructor also wakes
 * handlers waiting in hang(), through a flag guarded by the mutex, before it joins the thread.
 */
#include "tests/support/HttpsStub.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "platform/http/ZKLibCurl.h"
#include "platform/settings/Settings.h"

namespace zk::test {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key newKey() { return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free); }

// Call this before sign(), because the signature covers the extensions. X509_add_ext stores a
// copy, so the extension made here is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr) throw std::runtime_error("bad extension " + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate, so that the caller can add extensions and then sign it. Without
// an issuer the certificate names itself as issuer and gets the rights of an authority. It is
// valid from an hour ago until a day ahead.
Cert newCert(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    Cert cert(X509_new(), &X509_free);
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509* signer = issuer != nullptr ? issuer : cert.get();
    // A self-issued certificate copies its own subject here, so the subject name must already be
    // filled in.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (issuer == nullptr) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    return cert;
}

void sign(X509* cert, EVP_PKEY* key) {
    if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("cannot sign a test certificate");
}

// A null certificate or key is left out of the file. Without a password the key is written
// unencrypted. With one, OpenSSL takes the last argument as the passphrase, because no callback is
// given.
void writePem(const std::string& path, X509* cert, EVP_PKEY* key, const char* password) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    if (cert != nullptr) PEM_write_X509(file, cert);
    if (key != nullptr)
        PEM_write_PrivateKey(file, key, password != nullptr ? EVP_aes_256_cbc() : nullptr, nullptr, 0, nullptr,
                             const_cast<char*>(password));
    fclose(file);
}

}  // namespace

HttpsStub::HttpsStub(std::vector<std::string> hosts, bool askClientCert) : m_hosts(std::move(hosts)) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/archmgr-https-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
    m_folder = folder;

    Key caKey = newKey();
    Cert ca = newCert(caKey.get(), "archmgr test authority", nullptr, nullptr, 1);
    sign(ca.get(), caKey.get());

    Key serverKey = newKey();
    Cert server = newCert(serverKey.get(), m_hosts.empty() ? "localhost" : m_hosts.front(), ca.get(), caKey.get(), 2);
    // Joins the hosts into one list, such as "DNS:a.test,DNS:b.test" for a.test and b.test, so
    // that the client's host check accepts each of them.
    std::string names;
    for (const auto& host : m_hosts) names += (names.empty() ? "DNS:" : ",DNS:") + host;
    addExtension(server.get(), ca.get(), NID_subject_alt_name, names);
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    sign(server.get(), caKey.get());

    Key clientKey = newKey();
    Cert client = newCert(clientKey.get(), "archmgr test client", ca.get(), caKey.get(), 3);
    addExtension(client.get(), ca.get(), NID_ext_key_usage, "clientAuth");
    sign(client.get(), caKey.get());

    writePem(m_folder + "/ca.pem", ca.get(), nullptr, nullptr);
    writePem(m_folder + "/server.pem", server.get(), nullptr, nullptr);
    writePem(m_folder + "/server-key.pem", nullptr, serverKey.get(), nullptr);
    writePem(clientCertFile(), client.get(), clientKey.get(), clientKeyPassword);

    const std::string caFile = m_folder + "/ca.pem";
    m_server = std::make_unique<httplib::SSLServer>((m_folder + "/server.pem").c_str(),
                                                    (m_folder + "/server-key.pem").c_str(),
                                                    askClientCert ? caFile.c_str() : nullptr);
    if (!m_server->is_valid()) throw std::runtime_error("the test HTTPS server cannot start");
    // Asked, not demanded: a handler decides what a request without one gets.
    // Resumed sessions of a server that asks for certificates need a session context.
    if (askClientCert) {
        // Given a CA file, httplib also refuses clients without a certificate, and this call
        // replaces that mode. A certificate that is sent but does not verify still ends the
        // handshake.
        SSL_CTX_set_verify(m_server->ssl_context(), SSL_VERIFY_PEER, nullptr);
        static const unsigned char context[] = "archmgr-test";
        SSL_CTX_set_session_id_context(m_server->ssl_context(), context, sizeof context - 1);
    }
}

void HttpsStub::start() {
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("no free port for the test HTTPS server");
    // The wait below matters for shutdown too: httplib's stop() does nothing until the server is
    // running, and the destructor's join would then not return.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<std::string> routes;
    for (const auto& host : m_hosts) routes.push_back(host + ":443:127.0.0.1:" + std::to_string(m_port));
    ZKLibCurl::setConnectTo(routes);
    zk::settings::set("Http", "CA_FILE", m_folder + "/ca.pem");
}

bool HttpsStub::hasTrustedClientCert(const httplib::Request& req) {
    // OpenSSL also reports X509_V_OK when the client sent no certificate, so its presence is
    // tested first.
    return req.ssl != nullptr && SSL_get0_peer_certificate(req.ssl) != nullptr &&
           SSL_get_verify_result(req.ssl) == X509_V_OK;
}

void HttpsStub::hang() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition covers a stop that came before the wait, and the wait ends after ten seconds
    // in any case.
    m_released.wait_for(lock, std::chrono::seconds(10), [this] { return m_stopping; });
}

HttpsStub::~HttpsStub() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set before the server stops, since a handler still in hang() would hold up
        // the join below.
        m_stopping = true;
    }
    m_released.notify_all();
    ZKLibCurl::setConnectTo({});
    zk::settings::erase("Http", "CA_FILE");
    m_server->stop();
    // If start() was never called, there is no thread to join.
    if (m_thread.joinable()) m_thread.join();
    std::filesystem::remove_all(m_folder);
}

}  // namespace zk::test
