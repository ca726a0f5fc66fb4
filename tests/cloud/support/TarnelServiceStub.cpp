/*
 * Plays the service's side of a signed HTTPS exchange and prepares the catalogue and hooks that a
 * client needs to reach it. A request passes through serve, which judges its headers, recomputes
 * the signature from the service token and the received timestamp, records the verdict and then
 * picks the answer. Faults are recorded and not refused, so a test has to check the recorded
 * request itself. The environment stores the same token, GUID and access token that the header
 * checks compare against, which ties the two classes together through shared constants. Server
 * threads and test code share the queues and records, as the clock hooks share the recorded
 * pauses, each under its object's mutex.
 */
#include "tests/cloud/support/TarnelServiceStub.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>

#include "cloud/TarnelSecret.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "platform/msg/CredentialRecordMsgs.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKGlobalParam.h"

namespace zk::test {
namespace {

// Returns the HMAC-SHA-256 as lower-case hex: 32 bytes give 64 characters, the length headerFault
// asks of m-signature.
std::string hmacHex(const std::string& key, const std::string& body) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(body.data()),
         body.size(), digest, &size);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // The high four bits come first, so the byte 0xAF becomes "af".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

// Empty text fails, so an empty timestamp is not taken for digits. The characters are read as
// unsigned because the ctype functions are undefined for negative values other than EOF.
bool allOf(const std::string& text, int (*test)(int)) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!test(c)) return false;
    return true;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The first of the eight headers that is missing, repeated or wrong; empty when all are right.
std::string headerFault(const TarnelServiceStub::Request& request) {
    using Env = TarnelEnvironment;
    struct Expected {
        const char* name;
        bool (*valid)(const std::string&);
    };
    // The order of this table decides which fault is reported when several headers are wrong,
    // since the search stops at the first.
    static const Expected expected[] = {
        {"Content-Type", [](const std::string& v) { return v == "application/json"; }},
        {"Accept", [](const std::string& v) { return v == "application/json"; }},
        {"m-version", [](const std::string& v) { return v == "1.0"; }},
        {"m-timestamp", [](const std::string& v) { return allOf(v, &isdigit); }},
        {"m-quadrel-guid", [](const std::string& v) { return v == Env::kDeploymentGuid; }},
        {"m-quadrel-id", [](const std::string& v) { return v == "2"; }},
        {"m-signature", [](const std::string& v) { return v.size() == 64 && allOf(v, &isxdigit); }},
        {"Authorization",
         [](const std::string& v) { return v == std::string(Env::kTokenType) + " " + Env::kAccessToken; }},
    };
    for (const Expected& header : expected) {
        // The count comes before the value because header() returns a single value: a repeated
        // header whose first value is right would otherwise pass, and a missing one would look
        // like an empty one.
        if (request.headers.count(header.name) != 1) return std::string(header.name) + " not sent once";
        if (!header.valid(request.header(header.name)))
            return std::string(header.name) + " is [" + request.header(header.name) + "]";
    }
    return {};
}

}  // namespace

// Gives an empty string for a header that was not sent, so callers that must tell missing from
// empty have to count the entries as headerFault does.
std::string TarnelServiceStub::Request::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found != headers.end() ? found->second : std::string();
}

// The handlers match every path of the four methods and are registered before the server starts,
// so even the first request reaches serve.
TarnelServiceStub::TarnelServiceStub() : m_https({kHost}) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    m_https.server().Get(".*", handler);
    m_https.server().Post(".*", handler);
    m_https.server().Put(".*", handler);
    m_https.server().Delete(".*", handler);
    m_https.start();
}

// Replaces whatever is still queued for this method and path; a second call does not append to the
// first.
void TarnelServiceStub::answer(const std::string& method, const std::string& path, std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[method + " " + path] = std::move(answers);
}

// Returns a copy made under the lock, so a test can go through it while the server records further
// requests.
std::vector<TarnelServiceStub::Request> TarnelServiceStub::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void TarnelServiceStub::serve(const httplib::Request& req, httplib::Response& res) {
    Request request;
    request.method = req.method;
    request.path = req.path;
    request.body = req.body;
    request.headers = req.headers;
    request.fault = headerFault(request);
    // Taken before the signature is judged: a request with good headers and a wrong signature
    // keeps headersPresent true, has signatureMatches false and names the mismatch in fault.
    request.headersPresent = request.fault.empty();
    const std::string key = std::string(TarnelEnvironment::kServiceToken) + request.header("m-timestamp");
    // The received signature is lowered first, since hmacHex writes lower case while isxdigit also
    // admits upper case.
    request.signatureMatches = lower(request.header("m-signature")) == hmacHex(key, req.body);
    if (request.fault.empty() && !request.signatureMatches) request.fault = "m-signature does not match the body";

    Answer answer{200, "{}"};
    {
        // Recording the request and taking its answer happen under one lock, so parallel requests
        // cannot be handed the same queued answer. The signature is worked out before this,
        // outside the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        // Looking up an unknown key creates an empty queue, which leaves the default answer in
        // place. With two answers queued, the third request gets 200 and "{}" again.
        auto& queue = m_answers[req.method + " " + req.path];
        if (!queue.empty()) {
            answer = queue.front();
            queue.erase(queue.begin());
        }
    }
    res.status = answer.status;
    res.set_content(answer.body, "application/json");
}

TarnelEnvironment::TarnelEnvironment(TestCatalog& catalog, Options options) {
    // The starting time is read before the wall clock is replaced; from then on time moves only
    // through the sleeper.
    m_clock = zk::seams::nowSeconds();
    zk::seams::setSleeper([this](uint64_t ms) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sleeps.push_back(ms);
        // The clock counts whole seconds: a pause of 2500 ms moves it on by 2, and one below 1000
        // ms does not move it, though its full length is still recorded.
        m_clock += static_cast<int64_t>(ms / 1000);
    });
    zk::seams::setWallClock([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_clock;
    });
    ZKCloudAuthLib::resetTestHooks();
    ZKCloudAuthLib::setCannedToken(kTokenType, kAccessToken);
    ZKCloudAuthLib::failToken(options.tokenFails);
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "3");
    zk::settings::resetOnceValues();

    std::string token;
    if (amhx::cloud::encipherSecret(kServiceToken, token) != 0) throw std::runtime_error("cannot encipher the token");
    auto service = std::make_unique<App::TarnelCredInfo>();
    service->setText(App::TarnelCredInfo::kServiceEndpoint, TarnelServiceStub::endpoint());
    service->setText(App::TarnelCredInfo::kServiceScope, kScope);
    service->setText(App::TarnelCredInfo::kTarnelToken, token);
    App::AdditionalCredInfo info;
    info.setRecord(App::AdditionalCredInfo::kTarnelCredInfo, std::move(service));
    std::string xml;
    info.serializeXml(xml);
    // Doubles each single quote so that the XML can stand inside an SQL literal. The search goes
    // on two places later, behind both quotes; going on by one would find the inserted quote again
    // and never end.
    for (size_t at = xml.find('\''); at != std::string::npos; at = xml.find('\'', at + 2)) xml.insert(at, 1, '\'');

    // INSERT OR IGNORE followed by UPDATE gives the GUID to row 2 whether or not the catalogue
    // already has it. The id is the one that headerFault expects in m-quadrel-id.
    if (catalog.exec("INSERT INTO APP_CredentialRecord (name, userName, recordType, additionalInfo) "
                     "VALUES ('tarnel-service', 'N/A', 4, '" + xml + "');"
                     "INSERT OR IGNORE INTO APP_Quadrel (id, number) VALUES (2, 2);"
                     "UPDATE APP_Quadrel SET hxGUID = '" + std::string(kDeploymentGuid) + "' WHERE id = 2;") != 0)
        throw std::runtime_error("cannot store the service credential");
    // The database assigns the id, so it is read back by name before the parameter can point to
    // it.
    m_credentialId = static_cast<int>(catalog.scalar("SELECT id FROM APP_CredentialRecord WHERE name = 'tarnel-service'"));
    if (options.setParameter && ZKGlobalParam::set("Tarnel API Credential ID", m_credentialId) != 0)
        throw std::runtime_error("cannot set the credential id");
}

// The clock and sleeper hooks capture this object, so they must be removed before its mutex and
// members are gone.
TarnelEnvironment::~TarnelEnvironment() {
    zk::seams::setSleeper({});
    zk::seams::setWallClock({});
    ZKCloudAuthLib::resetTestHooks();
    zk::settings::erase("EventManager", "ARCHIVE_DEBUG_LEVEL");
    zk::settings::resetOnceValues();
}

std::vector<uint64_t> TarnelEnvironment::sleeps() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sleeps;
}

}  // namespace zk::test
