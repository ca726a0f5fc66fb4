#pragma once
// AWS Signature Version 4 of a request to the root path without a query
// string, signed in its headers with long-term credentials (no session token).
#include <string>
#include <utility>
#include <vector>

struct AwsSigningRequest {
    std::string method;  // "POST"
    std::vector<std::pair<std::string, std::string>> headers;  // the signed headers, as sent
    std::string body;
    std::string timestamp;  // "20150830T123600Z"; its first 8 characters are the credential date
    std::string region;
    std::string service;  // "kms"
};

struct AwsSignature {
    std::string canonicalRequest;
    std::string stringToSign;
    std::string signature;      // lower-case hex
    std::string authorization;  // the value of the Authorization header
};

class AwsRequestSigner {
public:
    static AwsSignature sign(const AwsSigningRequest& request, const std::string& accessKeyId,
                             const std::string& secretAccessKey);
};
