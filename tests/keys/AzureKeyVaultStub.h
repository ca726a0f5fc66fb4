/*
 * Serves the token route and three key routes from one server with one RSA pair. Every request
 * passes through cannedFor, which records it and may supply a test's answer. Otherwise token
 * issues a numbered token, while vault checks the one presented and runs create, unwrap or the
 * delete lambda under m_mutex. A token is good for one checked vault request, so a client must
 * fetch another before the next. m_versions ties the key operations together: create fills it,
 * unwrap looks names up in it and delete removes them.
 */
#pragma once
// A stand-in for an Azure Key Vault and its token endpoint on a local HTTPS
// server. The token endpoint gives a fresh bearer token to a client that
// shows a certificate of the test authority; the vault takes only requests
// with a token it gave out and answers create, unwrapKey and delete as the
// vault does (its RSA keys unwrap with "RSA1_5"). A test may replace the
// answer to one operation, or make it hang.
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "platform/crypto/Zkc.h"
#include "tests/support/HttpsStub.h"

namespace zk::test {

class AzureKeyVaultStub {
public:
    static constexpr const char* kVaultHost = "testvault.vault.azure.net";
    static constexpr const char* kTokenHost = "login.microsoftonline.com";

    struct Request {
        std::string operation, path, body;
    };
    struct Answer {
        int status;
        std::string body;
        bool hang = false;
    };

    AzureKeyVaultStub() : m_https({kVaultHost, kTokenHost}, true) {
        // Generated before start because handlers read m_key without a lock of its own; it does
        // not change afterwards. create hands out this one public key under whatever name is asked
        // for.
        m_key.reset(EVP_RSA_gen(2048));
        auto& server = m_https.server();
        server.Post("/organizations/oauth2/v2.0/token",
                    [this](const httplib::Request& req, httplib::Response& res) { token(req, res); });
        server.Post(R"(/keys/([^/]+)/create)", [this](const httplib::Request& req, httplib::Response& res) {
            vault("create", req, res, [&] { return create(req); });
        });
        // For /keys/k1/v1abc/unwrapKey, matches[1] is k1 and matches[2] is v1abc; [^/]+ keeps each
        // within one path segment.
        server.Post(R"(/keys/([^/]+)/([^/]+)/unwrapKey)", [this](const httplib::Request& req, httplib::Response& res) {
            vault("unwrap", req, res, [&] { return unwrap(req); });
        });
        server.Delete(R"(/keys/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            vault("delete", req, res, [&]() -> Answer {
                // Runs under the lock vault already holds. erase returns 0 for a name not held, so
                // deleting the same key twice gives 404 the second time.
                if (m_versions.erase(req.matches[1].str()) == 0) return {404, R"({"error":{"code":"KeyNotFound"}})"};
                return {200, R"({"recoveryId":"r1"})"};
            });
        });
        m_https.start();
    }
    // The operations are "token", "create", "unwrap" and "delete", not the last part of the URL. A
    // token made up in a canned "token" answer is not added to m_tokens, so the vault's own check
    // refuses it.
    void answer(const std::string& operation, Answer answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[operation] = std::move(answer);
    }
    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // The names of the keys the vault holds.
    std::vector<std::string> heldKeys() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> names;
        for (const auto& [name, version] : m_versions) names.push_back(name);
        return names;
    }
    int tokensGiven() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_tokens.size());
    }
    std::string clientCertFile() const { return m_https.clientCertFile(); }

    // An unwrap answer's value: bytes followed by their CRC-32, big-endian, altered by crcDelta.
    static std::string unwrapValue(const std::string& bytes, uint32_t crcDelta = 0) {
        const uint32_t crc = Zkc::crc32(bytes.data(), bytes.size()) + crcDelta;
        std::string out = bytes;
        // Most significant byte first: a sum of 0x12345678 appends 12 34 56 78. A non-zero
        // crcDelta changes the sum modulo 2^32, so it no longer matches the bytes.
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((crc >> shift) & 0xFF);
        return ZKCloudAuthLib::base64UrlEncode(out);
    }

private:
    static std::string b64(const std::string& bytes) { return ZKCloudAuthLib::base64UrlEncode(bytes); }

    static std::string bnBytes(const EVP_PKEY* key, const char* name) {
        BIGNUM* bn = nullptr;
        // OpenSSL allocates the number because bn is null, so it must be freed here. The bytes are
        // big-endian without leading zeros: the exponent 65537 becomes 01 00 01, which create
        // encodes as AQAB.
        EVP_PKEY_get_bn_param(key, name, &bn);
        std::string out(static_cast<size_t>(BN_num_bytes(bn)), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
        BN_free(bn);
        return out;
    }

    void token(const httplib::Request& req, httplib::Response& res) {
        std::optional<Answer> canned = cannedFor("token", req);
        if (canned) return reply(*canned, res);
        if (!HttpsStub::hasTrustedClientCert(req) || req.get_param_value("grant_type") != "client_credentials" ||
            req.get_param_value("scope") != "https://vault.azure.net/.default") {
            res.status = 401;
            res.set_content(R"({"error":"invalid_client"})", "application/json");
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string token = "tok-" + std::to_string(m_tokens.size() + 1);
        m_tokens.insert(token);
        res.set_content(nlohmann::json{{"access_token", token}, {"token_type", "Bearer"}}.dump(), "application/json");
    }

    template <class Serve>
    void vault(const char* operation, const httplib::Request& req, httplib::Response& res, Serve serve) {
        std::optional<Answer> canned = cannedFor(operation, req);
        if (canned) return reply(*canned, res);
        const std::string auth = req.get_header_value("Authorization");
        bool known;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Evaluated left to right, so only a token that was given out reaches m_used. insert
            // reports true the first time only: tok-1 passes once and gets 401 when sent again. It
            // is spent even if the checks below then refuse the request.
            known = auth.rfind("Bearer ", 0) == 0 && m_tokens.count(auth.substr(7)) == 1 && m_used.insert(auth).second;
        }
        if (!known || req.get_param_value("api-version") != "2016-10-01" ||
            req.get_header_value("Content-Type") != "application/json")
            return reply({401, R"({"error":{"code":"Unauthorized"}})"}, res);
        // serve runs with the lock held, so create, unwrap and the delete lambda use m_versions
        // directly and must not lock m_mutex, which is not recursive. The token check closes its
        // own block first for the same reason.
        std::lock_guard<std::mutex> lock(m_mutex);
        reply(serve(), res);
    }

    Answer create(const httplib::Request& req) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("kty") || !body.contains("key_size")) return {400, "{}"};
        const std::string version = "v" + std::to_string(m_versions.size() + 1) + "abc";
        // Creating a name again overwrites its entry, and unwrap accepts only the version stored
        // here. The first key made gets v1abc.
        m_versions[req.matches[1].str()] = version;
        const nlohmann::json key = {
            {"kid", std::string("https://") + kVaultHost + "/keys/" + req.matches[1].str() + "/" + version},
            {"kty", body["kty"]},
            {"n", b64(bnBytes(m_key.get(), "n"))},
            {"e", b64(bnBytes(m_key.get(), "e"))}};
        return {200, nlohmann::json{{"key", key}, {"tags", body.value("tags", nlohmann::json::object())}}.dump()};
    }

    Answer unwrap(const httplib::Request& req) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        std::string cipher;
        const auto found = m_versions.find(req.matches[1].str());
        // The order matters: is_object precedes body.value, which throws on a non-object, and the
        // end test precedes the use of found. cipher is decoded last, once the rest has passed.
        if (!body.is_object() || body.value("alg", "") != "RSA1_5" || found == m_versions.end() ||
            found->second != req.matches[2].str() || !ZKCloudAuthLib::base64UrlDecode(body.value("value", ""), cipher))
            return {400, R"({"error":{"code":"BadParameter"}})"};
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(m_key.get(), nullptr);
        std::string plain(512, '\0');
        // Buffer room on the way in, plaintext length on the way out. A 2048-bit key yields at
        // most 256 bytes, so 512 is enough, and the resize below drops the unused tail.
        size_t size = plain.size();
        const bool ok = EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                        EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(plain.data()), &size,
                                         reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size()) == 1;
        EVP_PKEY_CTX_free(ctx);
        if (!ok) return {400, R"({"error":{"code":"BadParameter"}})"};
        plain.resize(size);
        return {200, nlohmann::json{{"kid", req.path}, {"value", b64(plain)}}.dump()};
    }

    std::optional<Answer> cannedFor(const char* operation, const httplib::Request& req) {
        std::optional<Answer> canned;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back({operation, req.path, req.body});
            if (auto found = m_answers.find(operation); found != m_answers.end()) canned = found->second;
        }
        // Called after the lock is released, so other requests and the accessors can go on while
        // this one hangs.
        if (canned && canned->hang) m_https.hang();
        return canned;
    }

    static void reply(const Answer& answer, httplib::Response& res) {
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    }

    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<Request> m_requests;
    std::set<std::string> m_tokens, m_used;
    std::map<std::string, std::string> m_versions;  // key name -> its version
    // Last, so that it goes first: its server's threads still serve requests until it stops.
    HttpsStub m_https;
};

}  // namespace zk::test
