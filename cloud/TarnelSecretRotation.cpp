// The secret rotation: the service gives every provisioned container's
// application a new secret, and each becomes, enciphered, the password of the
// container's credential record.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalog/access/XmlElementList.h"
#include "cloud/AMTarnel.h"
#include "cloud/TarnelLogText.h"
#include "cloud/TarnelSecret.h"
#include "cloud/TarnelStorageRows.h"
#include "cloud/TarnelStorageUpdate.h"
#include "keys/providers/KeyProvider.h"
#include "platform/base/COxString.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"

namespace {

using Json = nlohmann::json;

constexpr const char* kApplicationsPath = "{1}/api/storage/container/application";
constexpr const char* kApplicationsBody = R"({"applications":[{1}]})";
// Ends in a comma so that elements can simply be joined; applicationsBody removes the last one.
// The credential id stands unquoted, as a JSON number.
constexpr const char* kApplicationElement = R"({"applicationId":"{1}","credentialId":{2}},)";
constexpr const char* kCredentialsXml = "<Credentials>{1}</Credentials>";
constexpr const char* kCredentialElement = R"(<credential credentialId="{1}" password="{2}" />)";

// Texts of catalogue rows as they stand inside a JSON string.
std::string escaped(const char* text) { return KeyProvider::escapeJsonString(text, false); }

// Needs at least one row, because pop_back on an empty string is undefined.
// rotateContainerAppSecret returns before this call when there are none.
std::string applicationsBody(const std::vector<MMGetTarnelStorage_t>& rows) {
    std::string elements;
    for (const MMGetTarnelStorage_t& row : rows)
        elements +=
            COxString::Format(kApplicationElement, {escaped(row.o_applicationId), std::to_string(row.o_credentialId)});
    elements.pop_back();  // the last element's comma
    return COxString::Format(kApplicationsBody, {elements});
}

// One element of the reply: a whole credential id and a text secret.
bool isSecretEntry(const Json& entry) {
    // The contains tests come before at(), which throws on a missing key. An id written as "12" or
    // 12.0 is refused, since neither is an integer in JSON terms here.
    return entry.is_object() && entry.contains("credentialId") && entry.at("credentialId").is_number_integer() &&
           entry.contains("secret") && entry.at("secret").is_string();
}

void wipe(std::string& secret) { std::fill(secret.begin(), secret.end(), '\0'); }

}  // namespace

// Once the request has succeeded, the reply carries the new secrets, and they reach the credential
// records only through the update at the end, which runs under the caller's tran.
int AMTarnel::rotateContainerAppSecret(DBtran* tran) {
    constexpr const char* kTag = "rotateContainerAppSecret";
    std::vector<MMGetTarnelStorage_t> rows;
    // Without provisioned containers rc is kSuccess and is returned as it stands; no request is
    // sent.
    if (int rc = amhx::cloud::provisionedStorageToReport(*this, m_log, kTag, true, rows); rc != kSuccess || rows.empty())
        return rc;
    std::string response;
    const std::string url = COxString::Format(kApplicationsPath, {m_serviceEndpoint});
    if (int rc = sendHttpRequest(ZKLibCurl::kPut, url, applicationsBody(rows), response); rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to rotate app secret. Error[%d : %s]", rc,
                    maskPasswordForLogging(response).c_str());
        return rc;
    }
    std::string credentialsXml;
    const int parsed = parseAppSecretJSON(response, credentialsXml);
    // Wiped before the result is tested, so the reply's clear text is overwritten whether or not
    // parsing worked.
    wipe(response);
    if (parsed != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to parse app secret response. ErrorCode[%d]", parsed);
        return parsed;
    }
    if (int rc = amhx::cloud::runStorageUpdate(tran, "", credentialsXml, 0, 0); rc != 0) {
        // The document is left out altogether because maskPasswordForLogging would not cover it:
        // that looks for a quoted JSON key followed by a colon, while here password is an XML
        // attribute.
        m_log.Debug(kTag, "Error: Failed to update tarnel storage credentials [%s]. ErrorCode[%d]",
                    amhx::cloud::kDocumentNotLogged, rc);
        return kFailed;
    }
    return kSuccess;
}

// Appends to credentialsXml and wraps the whole at the end, so the string must be empty on entry.
// After a failure it may hold unwrapped elements and is not to be used.
int AMTarnel::parseAppSecretJSON(const std::string& text, std::string& credentialsXml) {
    constexpr const char* kTag = "parseAppSecretJSON";
    // With exceptions switched off, text that is not JSON yields a discarded value instead of a
    // throw.
    Json reply = Json::parse(text, nullptr, false);
    if (reply.is_discarded()) return kNotJson;
    const bool listed = reply.is_object() && reply.contains("applications") && reply.at("applications").is_array();
    // Every entry is checked before the first is converted, so the typed reads below cannot throw
    // midway. An empty array passes and gives a document without credentials.
    if (!listed || !std::all_of(reply.at("applications").begin(), reply.at("applications").end(), isSecretEntry)) {
        m_log.Error(kTag, "Error: Invalid response received [%s]", maskPasswordForLogging(text).c_str());
        return kFailed;
    }
    for (Json& entry : reply.at("applications")) {
        const long long credentialId = entry.at("credentialId").get<long long>();
        // A reference into the parsed reply, not a copy, so that wipe overwrites the secret inside
        // the JSON document itself.
        std::string& secret = entry.at("secret").get_ref<std::string&>();
        std::string clear;
        std::string stored;
        const bool decoded = ZKCloudAuthLib::base64decode(secret, clear);
        // Undecodable text is not enciphered, and error stays 0 for it; that is why decoded is
        // tested before error below. Both results are kept so that the wipes come before either
        // return.
        const unsigned long error = decoded ? amhx::cloud::encipherSecret(clear, stored) : 0;
        wipe(clear);
        wipe(secret);
        if (!decoded) {
            m_log.Error(kTag, "Error: The secret of credential [%lld] is not Base64.", credentialId);
            return kFailed;
        }
        if (error != 0) {
            m_log.Error(kTag, "Error: Failed to encrypt password. ErrorCode[%lu]", error);
            return kFailed;
        }
        // The enciphered text stands inside a quoted attribute, so it is escaped to keep a quote
        // or an ampersand from breaking the XML.
        credentialsXml +=
            COxString::Format(kCredentialElement, {std::to_string(credentialId), amhx::xmlEscaped(stored)});
    }
    credentialsXml = COxString::Format(kCredentialsXml, {credentialsXml});
    return kSuccess;
}
