/*
 * Gets an access token by posting a client-credentials form with a client certificate. Init must
 * succeed first, since it supplies the certificate file and password that GetAuthToken hands to
 * curl; the token is then picked out of the JSON reply. No token is kept in the object, so a
 * further GetAuthToken call sends a new request.
 */
#include "platform/cloudauth/ZKCloudAuthAzureLib.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include "platform/crypto/ZKPassword.h"
#include "platform/http/ZKLibCurl.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* kDefaultTokenUrl = "https://login.microsoftonline.com/organizations/oauth2/v2.0/token";

// Percent-encodes every byte outside the unreserved set: a slash, 0x2F, becomes %2F. The loop
// variable is unsigned because a negative char would break both isalnum and the index c >> 4.
std::string formEncoded(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// A missing member and one that is not a string both give empty text, which GetAuthToken treats as
// no token.
std::string textOf(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

COxError failure(const std::string& text) { return COxError(ZKCloudAuthAzureLib::kErrorFailed, text); }

}  // namespace

ZKCloudAuthAzureLib::ZKCloudAuthAzureLib() = default;

ZKCloudAuthAzureLib::~ZKCloudAuthAzureLib() {
    // The volatile pointer keeps the compiler from dropping these writes to a string that is about
    // to be destroyed.
    volatile char* bytes = m_certPassword.data();
    for (size_t i = 0; i < m_certPassword.size(); ++i) bytes[i] = 0;
}

COxError ZKCloudAuthAzureLib::Init(const ZKCloudAuth::AzureArgs& args) {
    const std::string* certFile = args.credentials.text(App::AzureCredentialInfo::kCertificateFile);
    if (certFile == nullptr || certFile->empty()) return failure("No certificate file in the Azure credentials.");
    m_certFile = *certFile;
    if (!args.second.empty() && ZKPassword::decrypt(args.second, m_certPassword) != ZKPassword::kOk)
        return failure("Failed to decrypt the certificate password.");
    return COxError();
}

COxError ZKCloudAuthAzureLib::GetAuthToken(const ZKCloudAuth::GetAuthTokenArgs& args,
                                           ZKCloudAuth::GetAuthTokenRet& ret) {
    if (m_certFile.empty()) return failure("The authentication library is not initialised.");
    ZKLibCurl curl;
    if (curl.ZKLibCurlInit("application/x-www-form-urlencoded") != 1 ||
        !curl.ZKLibCurlSetAdditionalOptionsStringValue(CURLOPT_SSLCERT, m_certFile) ||
        !curl.ZKLibCurlSetAdditionalOptionsStringValue(CURLOPT_SSLKEY, m_certFile) ||
        (!m_certPassword.empty() && !curl.ZKLibCurlSetAdditionalOptionsStringValue(CURLOPT_KEYPASSWD, m_certPassword)))
        return failure("Failed to set up the token request.");
    const std::string url = zk::settings::get("AzureKeyVault", "TOKEN_URL").value_or(kDefaultTokenUrl);
    const std::string body = "grant_type=client_credentials&scope=" + formEncoded(args.azure->scope);
    const bool sent = curl.ZKLibCurlSendHttpReq(ZKLibCurl::kPost, url, body.data(), body.size());
    size_t length = 0;
    const char* text = curl.GetHttpResponse(length);
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // object and so fails the check below. When the send succeeded, a JSON error object passes
    // that check and is caught by its missing token.
    const auto reply = nlohmann::json::parse(std::string(text, length), nullptr, false);
    if (!sent || !reply.is_object())
        return failure("Token request to [" + url + "] failed with HTTP status [" +
                       std::to_string(curl.GetHttpErrorCode()) + "].");
    // ret is written before the check, so its contents count only when the result is success.
    ret.accessToken = textOf(reply, "access_token");
    ret.tokenType = textOf(reply, "token_type");
    if (ret.accessToken.empty() || ret.tokenType.empty()) return failure("The token reply carries no token.");
    return COxError();
}
