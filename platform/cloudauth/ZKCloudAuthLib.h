#pragma once
// Helpers of the cloud-authentication library shared by its cloud forms.
#include <string>

class ZKCloudAuthLib {
public:
    virtual ~ZKCloudAuthLib() = default;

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
