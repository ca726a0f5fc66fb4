#pragma once
// The cloud-authentication library: access tokens for a credential of the
// credential manager, and the Base64 helpers shared by its cloud forms.
#include <memory>
#include <string>

#include "platform/base/COxError.h"
#include "platform/cloudauth/ZKCloudAuthTokenArgs.h"

class ZKCloudAuthLib {
public:
    static constexpr uint32_t kErrorFailed = COxError::kErrorFailed;

    virtual ~ZKCloudAuthLib() = default;

    // An access token and its type for the scope of the request: success,
    // or an error with its text.
    virtual COxError GetAuthToken(const ZKCloudAuth::GetAuthTokenArgs& args, ZKCloudAuth::GetAuthTokenRet& ret) = 0;

    // The authentication object bound to a credential (kind 0: a credential
    // record, by its id): success with the object in out, or an error.
    static COxError getZKCloudAuthLibInstance(int kind, int credentialId, bool flag,
                                              std::unique_ptr<ZKCloudAuthLib>& out);

    // Test hooks. Every object hands out the canned token, one per request;
    // without one a request fails. failInstance makes getZKCloudAuthLibInstance
    // fail, failToken every token request. tokenRequests counts the requests
    // and lastScope gives the scope of the last since resetTestHooks;
    // lastInstanceRequest the arguments of the last getZKCloudAuthLibInstance
    // (kind -1 when none came).
    struct InstanceRequest {
        int kind = -1;
        int credentialId = 0;
        bool flag = false;
    };
    static void setCannedToken(const std::string& tokenType, const std::string& accessToken);
    static void failInstance(bool on);
    static void failToken(bool on);
    static int tokenRequests();
    static std::string lastScope();
    static InstanceRequest lastInstanceRequest();
    static void resetTestHooks();

    // Standard Base64 with padding.
    static std::string base64encode(const std::string& bytes);
    // Bytes of standard Base64 text; padding optional. False (out cleared) on
    // any other character or a length that no Base64 text has.
    static bool base64decode(const std::string& text, std::string& bytes);

    // The URL-safe alphabet ("-" and "_"), without padding.
    static std::string base64UrlEncode(const std::string& bytes);
    // Accepts the URL-safe alphabet, with or without padding.
    static bool base64UrlDecode(const std::string& text, std::string& bytes);
};
