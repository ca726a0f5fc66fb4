// The client's HTTP client: JSON bodies, the deployment's HTTP proxy when one
// is configured, and the connection trace when switched on.
#include <algorithm>
#include <new>

#include "cloud/AMTarnel.h"
#include "platform/base/FXErrorUtil.h"
#include "platform/settings/ZKGlobalParam.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

// libcurl's numbers of the proxy options.
constexpr int kOptionProxyType = 101;
// In libcurl's numbering, options from 10000 up to 19999 take a pointer and those below a long. So
// these two go through the string setter and kOptionProxyType through the integer one.
constexpr int kOptionProxy = 10004;
constexpr int kOptionProxyUserPassword = 10006;
constexpr long kHttpProxy = 0;

constexpr uint32_t kNoMemory = 14;
constexpr uint32_t kCurlFailed = 774;

// Holds the proxy password for the length of one initCurlObject call and overwrites it when the
// object goes. A copy of the struct would hold the password a second time.
struct Proxy {
    bool on = false;
    std::string site, port;
    bool authenticated = false;
    std::string user, password;

    ~Proxy() { std::fill(password.begin(), password.end(), '\0'); }
};

// A parameter that cannot be read counts as switched off.
bool switchedOn(const char* name) {
    int value = 0;
    return ZKGlobalParam::get(name, value) == 0 && value >= 1;
}

bool readText(const char* name, std::string& value) { return ZKGlobalParam::get(name, value) == 0; }

// The proxy of the global parameters: on only with a site (not "0.0.0.0") and a
// port; authenticated only with a user and a password.
void readProxy(Proxy& proxy) {
    if (!switchedOn(SENDLOGS_USE_HTTP_PROXY) || !readText(SENDLOGS_HTTP_PROXY_SITE, proxy.site) ||
        !readText(SENDLOGS_HTTP_PROXY_PORT, proxy.port) || proxy.site == "0.0.0.0")
        return;
    proxy.on = true;
    // A missing user or password does not switch the proxy off: it is then used without a login.
    proxy.authenticated = switchedOn(HUBRIX_USE_PROXY_AUTHENTICATION) &&
                          readText(SENDLOGS_HTTP_PROXY_USER, proxy.user) &&
                          readText(SENDLOGS_HTTP_PROXY_PASSWORD, proxy.password) && !proxy.user.empty() &&
                          !proxy.password.empty();
}

COxError setProxy(ZKLibCurl& curl, const Proxy& proxy) {
    if (!curl.ZKLibCurlSetAdditionalOptionsIntValue(kOptionProxyType, kHttpProxy))
        return FXErrorUtil::ErrorWin32(kCurlFailed, "Failed to set HTTP proxy.");
    if (!curl.ZKLibCurlSetAdditionalOptionsStringValue(kOptionProxy, proxy.site + ":" + proxy.port))
        return FXErrorUtil::ErrorWin32(kCurlFailed, "Failed to set HTTP proxy name and port.");
    if (!proxy.authenticated) return COxError();
    std::string login = proxy.user + ":" + proxy.password;
    const bool set = curl.ZKLibCurlSetAdditionalOptionsStringValue(kOptionProxyUserPassword, login);
    // The joined text holds the password too, so it is overwritten before either return; that is
    // why the setter's result is kept first.
    std::fill(login.begin(), login.end(), '\0');
    return set ? COxError() : FXErrorUtil::ErrorWin32(kCurlFailed, "Failed to set HTTP proxy user and password.");
}

}  // namespace

// Replaces any earlier client object, so the proxy and trace settings have to be made anew each
// time. After a failed step m_curl may still hold a partly set up object, so callers must go by
// the returned error and not by the pointer.
COxError AMTarnel::initCurlObject() {
    m_curl.reset(new (std::nothrow) ZKLibCurl());
    if (m_curl == nullptr) return FXErrorUtil::ErrorWin32(kNoMemory);
    // This call reports success as 1, not 0.
    if (m_curl->ZKLibCurlInit("application/json") != 1)
        return FXErrorUtil::ErrorWin32(kCurlFailed, "Failed to Initialize Curl Library.");

    Proxy proxy;
    readProxy(proxy);
    // A proxy that cannot be set ends the set-up with an error; there is no fall back to a direct
    // connection.
    if (proxy.on)
        if (const COxError error = setProxy(*m_curl, proxy); error.IsError()) return error;

    // Starts at 0 so that the trace stays off unless the setting supplies another value.
    unsigned int trace = 0;
    ZKPlatformInfo().getNumber("EventManager", "bEnableCurlTrace", &trace);
    m_curl->toggleTrace(trace != 0);
    return COxError();
}
