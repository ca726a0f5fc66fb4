#pragma once
// The HTTPS client of a key provider that talks to an outside service: the
// content type of its bodies, the deployment's HTTP proxy from the global
// parameters, and libcurl's trace when "EventManager"/"bEnableCurlTrace" is set.
#include <memory>
#include <string>

#include "platform/http/ZKLibCurl.h"

// Null when the client cannot be set up; error then says why.
std::unique_ptr<ZKLibCurl> makeProviderHttpClient(const std::string& contentType, std::string& error);
