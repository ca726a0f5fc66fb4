/*
 * Builds the HTTP client in a fixed sequence: content type first, then the proxy, then the trace
 * switch. Any step that the client refuses ends the set-up with null and a message in error, so a
 * caller gets either a fully configured client, which it owns, or none.
 */
#include "keys/providers/ProviderHttpClient.h"

#include "platform/settings/ZKGlobalParam.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

// libcurl's option numbers for the proxy.
constexpr int kOptionProxyType = 101;
constexpr int kOptionProxy = 10004;
constexpr int kOptionProxyUserPassword = 10006;
constexpr long kHttpProxy = 0;

// A parameter that cannot be read counts as off, just like a value of 0 or below.
bool flagParameter(const char* name) {
    int value = 0;
    return ZKGlobalParam::get(name, value) == 0 && value >= 1;
}

bool textParameter(const char* name, std::string& value) { return ZKGlobalParam::get(name, value) == 0; }

}  // namespace

std::unique_ptr<ZKLibCurl> makeProviderHttpClient(const std::string& contentType, std::string& error) {
    auto curl = std::make_unique<ZKLibCurl>();
    if (curl->ZKLibCurlInit(contentType) != 1) {
        error = "Failed to Initialize Curl Library.";
        return nullptr;
    }
    std::string site, port;
    if (flagParameter("SENDLOGS_USE_HTTP_PROXY") && textParameter("SENDLOGS_HTTP_PROXY_SITE", site) &&
        textParameter("SENDLOGS_HTTP_PROXY_PORT", port) && site != "0.0.0.0") {
        if (!curl->ZKLibCurlSetAdditionalOptionsIntValue(kOptionProxyType, kHttpProxy)) {
            error = "Failed to set HTTP proxy.";
            return nullptr;
        }
        if (!curl->ZKLibCurlSetAdditionalOptionsStringValue(kOptionProxy, site + ":" + port)) {
            error = "Failed to set HTTP proxy name and port.";
            return nullptr;
        }
        std::string user, password;
        // Setting the option is the last operand, so only a refused option is an error; a missing
        // or empty user or password leaves the proxy in use without authentication.
        if (flagParameter("HUBRIX_USE_PROXY_AUTHENTICATION") && textParameter("SENDLOGS_HTTP_PROXY_USER", user) &&
            textParameter("SENDLOGS_HTTP_PROXY_PASSWORD", password) && !user.empty() && !password.empty() &&
            !curl->ZKLibCurlSetAdditionalOptionsStringValue(kOptionProxyUserPassword, user + ":" + password)) {
            error = "Failed to set HTTP proxy user and password.";
            return nullptr;
        }
    }
    unsigned int trace = 0;
    ZKPlatformInfo().getNumber("EventManager", "bEnableCurlTrace", &trace);
    curl->toggleTrace(trace != 0);
    return curl;
}
