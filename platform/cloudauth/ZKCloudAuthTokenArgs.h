#pragma once
// The token request of the cloud-authentication library and its result,
// shared by its cloud forms.
#include <memory>
#include <string>

namespace ZKCloudAuth {

struct GetAzureAuthTokenArgs {
    std::string scope;
};

struct GetAuthTokenArgs {
    std::unique_ptr<GetAzureAuthTokenArgs> azure = std::make_unique<GetAzureAuthTokenArgs>();
};

struct GetAuthTokenRet {
    std::string accessToken;
    std::string tokenType;
};

}  // namespace ZKCloudAuth
