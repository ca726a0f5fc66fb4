#pragma once
// The cloud-authentication library's Azure form: access tokens for a scope,
// obtained with the client certificate of an Azure credential record. A token
// is asked of the token endpoint of setting "AzureKeyVault"/"TOKEN_URL"
// (default the public cloud's) with the client-credentials grant, over HTTPS
// with the client certificate (a PEM file holding the certificate and its
// private key, the key under the certificate password).
#include <string>

#include "platform/base/COxError.h"
#include "platform/cloudauth/ZKCloudAuthTokenArgs.h"
#include "platform/msg/EncKeyProviderMsgs.h"

namespace ZKCloudAuth {

struct BaseArgs {
    std::string first;   // unused by the Azure form
    std::string second;  // the certificate password, in the stored form of ZKPassword
};

struct AzureArgs : BaseArgs {
    App::AzureCredentialInfo credentials;
};

}  // namespace ZKCloudAuth

class ZKCloudAuthAzureLib {
public:
    static constexpr uint32_t kErrorFailed = COxError::kErrorFailed;

    ZKCloudAuthAzureLib();
    ~ZKCloudAuthAzureLib();
    ZKCloudAuthAzureLib(const ZKCloudAuthAzureLib&) = delete;
    ZKCloudAuthAzureLib& operator=(const ZKCloudAuthAzureLib&) = delete;

    // Takes the certificate file of the record and opens the password.
    COxError Init(const ZKCloudAuth::AzureArgs& args);
    COxError GetAuthToken(const ZKCloudAuth::GetAuthTokenArgs& args, ZKCloudAuth::GetAuthTokenRet& ret);

private:
    std::string m_certFile;
    std::string m_certPassword;  // clear text, wiped with the object
};
