// The stand-in of the library's token source: the canned token of the test
// hooks, or a failure.
#include <mutex>
#include <optional>

#include "platform/cloudauth/ZKCloudAuthLib.h"

namespace {

// State shared by the static test hooks and every token source, so each access to a field happens
// with mutex held.
struct Hooks {
    std::mutex mutex;
    std::optional<ZKCloudAuth::GetAuthTokenRet> token;
    bool instanceFails = false;
    bool tokenFails = false;
    int requests = 0;
    std::string lastScope;
    ZKCloudAuthLib::InstanceRequest lastInstance;
};

// Built on the first call and then shared; C++ makes that first construction thread-safe.
Hooks& hooks() {
    static Hooks instance;
    return instance;
}

// Holds just the credential id, for error texts. Token and failure switches are read from the
// hooks at each request, so a hook changed later also affects objects already handed out.
class CannedTokenSource : public ZKCloudAuthLib {
public:
    explicit CannedTokenSource(int credentialId) : m_credentialId(credentialId) {}

    COxError GetAuthToken(const ZKCloudAuth::GetAuthTokenArgs& args, ZKCloudAuth::GetAuthTokenRet& ret) override {
        Hooks& h = hooks();
        std::lock_guard<std::mutex> lock(h.mutex);
        // Count and scope are recorded before the failure checks, so a refused request shows up in
        // tokenRequests and lastScope too.
        ++h.requests;
        // A request without its azure part is recorded with an empty scope.
        h.lastScope = args.azure ? args.azure->scope : std::string();
        // Tested before the token, so failToken wins even when a canned token is set.
        if (h.tokenFails)
            return COxError(kErrorFailed, "The token request for credential [" + std::to_string(m_credentialId) +
                                              "] was refused.");
        if (!h.token)
            return COxError(kErrorFailed, "No access token is configured for credential [" +
                                              std::to_string(m_credentialId) + "].");
        // A copy: the canned token stays in place for later requests.
        ret = *h.token;
        return COxError();
    }

private:
    int m_credentialId;
};

}  // namespace

COxError ZKCloudAuthLib::getZKCloudAuthLibInstance(int kind, int credentialId, bool flag,
                                                   std::unique_ptr<ZKCloudAuthLib>& out) {
    {
        // The request is noted before the failure check, so lastInstanceRequest also reports a
        // call that failed. On that failure out keeps what it held.
        Hooks& h = hooks();
        std::lock_guard<std::mutex> lock(h.mutex);
        h.lastInstance = {kind, credentialId, flag};
        if (h.instanceFails) return COxError(kErrorFailed, "The authentication library cannot be loaded.");
    }
    // Kind and flag are recorded above but do not influence the object made.
    out = std::make_unique<CannedTokenSource>(credentialId);
    return COxError();
}

void ZKCloudAuthLib::setCannedToken(const std::string& tokenType, const std::string& accessToken) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().token = ZKCloudAuth::GetAuthTokenRet{accessToken, tokenType};
}

void ZKCloudAuthLib::failInstance(bool on) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().instanceFails = on;
}

void ZKCloudAuthLib::failToken(bool on) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().tokenFails = on;
}

int ZKCloudAuthLib::tokenRequests() {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    return hooks().requests;
}

std::string ZKCloudAuthLib::lastScope() {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    return hooks().lastScope;
}

ZKCloudAuthLib::InstanceRequest ZKCloudAuthLib::lastInstanceRequest() {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    return hooks().lastInstance;
}

void ZKCloudAuthLib::resetTestHooks() {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    // One lock covers the whole reset, so no other thread sees half of the hooks cleared.
    Hooks& h = hooks();
    h.token.reset();
    h.instanceFails = h.tokenFails = false;
    h.requests = 0;
    h.lastScope.clear();
    h.lastInstance = {};
}
