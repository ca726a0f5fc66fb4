/*
 * Plays the key service's server side in memory. Each POST reaches serve, which records it, then
 * sends the test's canned answer if its target has one; otherwise it compares the Authorization
 * header with the one expectedAuthorization computes and acts on the body. m_mutex guards the
 * recorded requests, canned answers, keys and blobs, because server threads change them while the
 * test thread reads them through the accessors.
 */
#pragma once
// A stand-in for AWS KMS's JSON interface on a local HTTPS server: it
// recomputes each request's Signature Version 4 (independently of the code
// under test) and answers CreateKey, Encrypt, Decrypt and ScheduleKeyDeletion
// as KMS does, keeping what it wrapped. A test may replace the answer to one
// target, or make it hang.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/HttpsStub.h"

namespace zk::test {

class AwsKmsStub {
public:
    struct Request {
        std::string target, date, body;
    };
    struct Answer {
        int status;
        std::string body;
        bool hang = false;
    };

    AwsKmsStub(std::vector<std::string> hosts, std::string accessKeyId, std::string secret)
        : m_accessKeyId(std::move(accessKeyId)), m_secret(std::move(secret)), m_https(std::move(hosts)) {
        m_https.server().Post("/", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
        m_https.start();
    }

    // The answer stays in force for later requests to the target until another call replaces it. A
    // canned request skips the signature check and changes no keys or blobs.
    void answer(const std::string& target, Answer answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[target] = std::move(answer);
    }
    // Ciphertext blobs as long as KMS's: the plaintext and about 170 bytes of
    // envelope, base64 (short names "blob-N" otherwise).
    void sizedBlobs() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sizedBlobs = true;
    }
    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // The key ids asked to be scheduled for deletion (revoked), in order.
    std::vector<std::string> deletedKeys() const {
        std::vector<std::string> keys;
        // requests() locks m_mutex and returns a copy, so locking here as well would deadlock.
        // This lists what was asked: a request that was refused or got a canned answer counts too.
        for (const Request& r : requests())
            if (r.target == "TrentService.ScheduleKeyDeletion")
                keys.push_back(nlohmann::json::parse(r.body).value("KeyId", ""));
        return keys;
    }

    // The keys it made ("key-N") whose deletion it has not scheduled, in order.
    std::vector<std::string> liveKeys() const {
        std::vector<std::string> keys;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Numbers start at 1 because CreateKey increments m_keys before naming the key.
        // m_scheduled grows only when serve itself handles the deletion, so after a canned failure
        // a key is both here and in deletedKeys.
        for (int n = 1; n <= m_keys; ++n)
            if (m_scheduled.count("key-" + std::to_string(n)) == 0) keys.push_back("key-" + std::to_string(n));
        return keys;
    }

private:
    static std::string hex(const unsigned char* bytes, size_t size) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (size_t i = 0; i < size; ++i) {
            out += digits[bytes[i] >> 4];
            out += digits[bytes[i] & 15];
        }
        return out;
    }
    static std::string sha256(const std::string& text) {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
        return hex(digest, sizeof digest);
    }
    // Returns the raw 32 bytes, not hex, because expectedAuthorization uses each result as the key
    // of the next step; the explicit size keeps zero bytes inside it.
    static std::string hmac(const std::string& key, const std::string& text) {
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
             text.size(), mac, &size);
        return std::string(reinterpret_cast<char*>(mac), size);
    }

    // The Authorization header KMS expects for this request, or "" when its scope is unusable.
    std::string expectedAuthorization(const httplib::Request& req) const {
        const std::string auth = req.get_header_value("Authorization");
        const std::string prefix = "AWS4-HMAC-SHA256 Credential=" + m_accessKeyId + "/";
        if (auth.rfind(prefix, 0) != 0) return "";
        const std::string scope = auth.substr(prefix.size(), auth.find(',') - prefix.size());
        // In 20240101/us-east-1/kms/aws4_request the slashes are at a = 8, b = 18 and c = 22. With
        // fewer than three, c is npos; if there is none at all, a + 1 wraps to 0 and the later
        // searches miss again.
        const size_t a = scope.find('/'), b = scope.find('/', a + 1), c = scope.find('/', b + 1);
        if (c == std::string::npos) return "";
        const std::string date = scope.substr(0, a), region = scope.substr(a + 1, b - a - 1);
        const std::string timestamp = req.get_header_value("X-Amz-Date");
        if (timestamp.rfind(date, 0) != 0 || scope.substr(b + 1) != "kms/aws4_request") return "";
        // The empty line after the path is the empty query string, and the one after the headers
        // ends the header list. The signed names must stay in the same alphabetical order as the
        // header lines, or the hash differs from the client's.
        const std::string canonical = "POST\n/\n\nhost:" + req.get_header_value("Host") + "\nx-amz-date:" + timestamp +
                                      "\nx-amz-target:" + req.get_header_value("X-Amz-Target") +
                                      "\n\nhost;x-amz-date;x-amz-target\n" + sha256(req.body);
        const std::string toSign = "AWS4-HMAC-SHA256\n" + timestamp + "\n" + scope + "\n" + sha256(canonical);
        const std::string key = hmac(hmac(hmac(hmac("AWS4" + m_secret, date), region), "kms"), "aws4_request");
        const std::string mac = hmac(key, toSign);
        // serve compares the whole string, so a client must write the fields in this order with no
        // space after the commas.
        return prefix + scope + ",SignedHeaders=host;x-amz-date;x-amz-target,Signature=" +
               hex(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        const std::string target = req.get_header_value("X-Amz-Target");
        std::optional<Answer> canned;
        {
            // The lock ends with this block, so a hanging request holds up neither the accessors
            // nor other requests' bookkeeping.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back({target, req.get_header_value("X-Amz-Date"), req.body});
            if (auto found = m_answers.find(target); found != m_answers.end()) canned = found->second;
        }
        if (canned && canned->hang) m_https.hang();
        if (canned) {
            res.status = canned->status;
            res.set_content(canned->body, "application/x-amz-json-1.1");
            return;
        }
        const std::string expected = expectedAuthorization(req);
        // Content-Type is checked separately because it is not among the signed headers. Without
        // the empty test, a request lacking an Authorization header would equal the "" that marks
        // an unusable scope.
        if (expected.empty() || expected != req.get_header_value("Authorization") ||
            req.get_header_value("Content-Type") != "application/x-amz-json-1.1") {
            res.status = 400;
            res.set_content("{\"__type\":\"InvalidSignatureException\"}", "application/x-amz-json-1.1");
            return;
        }
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        nlohmann::json reply;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (target == "TrentService.CreateKey") {
            reply["KeyMetadata"] = {{"KeyId", "key-" + std::to_string(++m_keys)}, {"Enabled", true}};
        } else if (target == "TrentService.Encrypt") {
            std::string blob = "blob-" + std::to_string(m_wrapped.size() + 1);
            if (m_sizedBlobs) {
                const size_t plainBytes = body.value("Plaintext", "").size() * 3 / 4;
                // Pads to the base64 length of the plaintext plus 170 bytes. A 44-character
                // Plaintext counts as 33 bytes: (33 + 172) / 3 = 68 groups or 272 characters, so
                // "blob-1" gets a dash and 265 letters. The number in front keeps blobs distinct.
                blob += "-" + std::string(4 * ((plainBytes + 170 + 2) / 3) - blob.size() - 1, 'A');
            }
            m_wrapped[blob] = body.value("Plaintext", "");
            reply = {{"CiphertextBlob", blob}, {"KeyId", body.value("KeyId", "")}};
        } else if (target == "TrentService.Decrypt" && m_wrapped.count(body.value("CiphertextBlob", "")) != 0) {
            reply = {{"Plaintext", m_wrapped[body.value("CiphertextBlob", "")]}};
        } else if (target == "TrentService.ScheduleKeyDeletion") {
            m_scheduled.insert(body.value("KeyId", ""));
            reply = {{"KeyId", body.value("KeyId", "")}, {"DeletionDate", 1700000000.75}};
        } else {
            res.status = 400;
            reply = {{"__type", "InvalidCiphertextException"}};
        }
        res.set_content(reply.dump(), "application/x-amz-json-1.1");
    }

    std::string m_accessKeyId, m_secret;
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<Request> m_requests;
    std::map<std::string, std::string> m_wrapped;
    std::set<std::string> m_scheduled;
    int m_keys = 0;
    bool m_sizedBlobs = false;
    // Last, so that it goes first: its server's threads still serve requests until it stops.
    HttpsStub m_https;
};

}  // namespace zk::test
