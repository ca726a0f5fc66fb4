// Signed requests to the service: the headers of each attempt (timestamp,
// deployment, HMAC-SHA-256 signature of the body, access token) and the
// retries of throttled and failed requests.
#include <algorithm>

#include "cloud/AMTarnel.h"
#include "platform/base/COxString.h"
#include "platform/base/OXSleep.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/log/DebugLevels.h"
#include "platform/seams/Seams.h"

namespace {

constexpr const char* kHeadersTag = "setCommonHeaders";
constexpr const char* kSendTag = "sendHttpRequest";
constexpr int kRequestHeader = 0;
// Failures that may be repeated before giving up: the first and second lead to another attempt,
// the third makes the count 3 and returns, so a request is sent at most three times.
constexpr int kMaxRetryableFailures = 2;
constexpr uint64_t kRetryPauseMs = 10000;

// A header with the message logged when it cannot be appended. A message without the placeholder
// keeps the value out of the log, as for the signature.
struct HeaderLine {
    std::string line;
    const char* failure;  // "{1}" stands for the line
};

// HMAC-SHA-256 of the body keyed by the service token followed by the timestamp, in hex.
std::string signatureOf(const std::string& serviceToken, const std::string& timestamp, const std::string& body) {
    // The timestamp is part of the key, so the signature of the same body changes with it: token
    // "abc" at second 1700000000 gives the key "abc1700000000".
    std::string key = serviceToken + timestamp;
    ZkcSHA256 mac;
    mac.setKey(key.data(), key.size());
    // The joined key contains the service token, so its characters are overwritten before the
    // string is released.
    std::fill(key.begin(), key.end(), '\0');
    mac.addData(body);
    return Zkc::bin2hex(mac.finish());
}

// What an HTTP status means to the caller: the code to return and whether another attempt is made
// first.
struct StatusMapping {
    int status;
    int code;
    bool retry;
};

// 429 is retried, while 507 is returned at once. A status that is not listed gets the default of
// getErrorCodeForStatusCode.
constexpr StatusMapping kStatusMappings[] = {
    {429, AMTarnel::kThrottled, true},
    {507, AMTarnel::kInsufficientStorage, false},
};

}  // namespace

// Builds the header list anew for one attempt. The old list is freed first, otherwise a retry
// would send the previous attempt's timestamp, signature and token beside the new ones.
bool AMTarnel::setCommonHeaders(const std::string& body) {
    m_curl->ZKLibCurlFreeHttpHeaderList();
    // Read once and used for both the m-timestamp header and the signature key. Two separate
    // readings could fall in different seconds, and the signature would then not match the header
    // sent with it.
    const std::string timestamp = std::to_string(zk::seams::nowSeconds());
    const HeaderLine lines[] = {
        {"Content-Type: application/json", "Error: Failed to set Content-Type header [{1}]."},
        {"Accept: application/json", "{1}"},
        {"m-version: 1.0", "Error: Failed to set version header."},
        {"m-timestamp: " + timestamp, "Error: Failed to set timestamp header."},
        {"m-quadrel-guid: " + m_deploymentGuid, "Error: Failed to set QDGUID header."},
        {"m-quadrel-id: " + m_deploymentId, "Error: Failed to set QDID header."},
        {"m-signature: " + signatureOf(m_serviceToken, timestamp, body), "Error: Failed to set signature header."},
    };
    for (const HeaderLine& header : lines) {
        if (!m_curl->ZKLibCurlAppendHeader(kRequestHeader, header.line)) {
            m_log.Debug(kHeadersTag, "%s", COxString::Format(header.failure, {header.line}).c_str());
            return false;
        }
    }

    ZKCloudAuth::GetAuthTokenArgs tokenArgs;
    tokenArgs.azure->scope = m_serviceScope;
    ZKCloudAuth::GetAuthTokenRet token;
    if (const COxError error = m_cloudAuth->GetAuthToken(tokenArgs, token); error.IsError()) {
        m_log.Debug(kHeadersTag, "Error: Getting access token failed with error [%s].", error.AsString().c_str());
        return false;
    }
    std::string authorisation = COxString::Format("Authorization: {1} {2}", {token.tokenType, token.accessToken});
    // The result is kept rather than tested at once, so that the header text and the access token
    // are overwritten on success and on failure alike.
    const bool appended = m_curl->ZKLibCurlAppendHeader(kRequestHeader, authorisation);
    std::fill(authorisation.begin(), authorisation.end(), '\0');
    std::fill(token.accessToken.begin(), token.accessToken.end(), '\0');
    if (!appended) m_log.Debug(kHeadersTag, "Error: Failed to set Authorization header.");
    return appended;
}

int AMTarnel::sendHttpRequest(ZKLibCurl::RequestType kind, const std::string& url, const std::string& body,
                              std::string& response) {
    if (!m_initialised) {
        m_log.Debug(kSendTag, "Error: Curl object is not initialized.");
        return kFailed;
    }
    // Masked once, since the body is the same for every attempt. The signature and the request
    // itself use the unmasked body.
    const std::string loggedBody = maskPasswordForLogging(body);
    for (int failures = 0;;) {
        if (!setCommonHeaders(body)) {
            m_log.Debug(kSendTag, "Error: Failed to set common headers for operation [%s].", url.c_str());
            return kThrottled;
        }
        m_log.DebugLvl(kSendTag, kDebugDetail, "Sending request [%s] [%s].", url.c_str(), loggedBody.c_str());
        const bool succeeded = m_curl->ZKLibCurlSendHttpReq(kind, url, body.data(), body.size());
        size_t length = 0;
        const char* text = m_curl->GetHttpResponse(length);
        const std::string reply(text, length);
        if (succeeded) {
            // An empty reply is still a success and leaves the caller's response as it was. In
            // getStorageInfo the text then stays empty and parsing reports kNotJson.
            if (reply.empty()) {
                m_log.DebugLvl(kSendTag, kDebugDetail, "Received response");
            } else {
                response = reply;
                m_log.DebugLvl(kSendTag, kDebugDetail, "Received response [%s]", maskPasswordForLogging(reply).c_str());
            }
            return kSuccess;
        }
        const long status = m_curl->GetHttpErrorCode();
        m_log.Debug(kSendTag, "Error: Request [%s] [%s] failed with ErrorCode [%ld] Message [%s]", url.c_str(),
                    loggedBody.c_str(), status, maskPasswordForLogging(reply).c_str());
        bool retry = false;
        const int code = getErrorCodeForStatusCode(static_cast<int>(status), retry);
        // A status that is not worth repeating returns before the pause: 507 gives
        // kInsufficientStorage after a single attempt.
        if (!retry) return code;
        OXSLEEP(kRetryPauseMs);
        if (++failures > kMaxRetryableFailures) return code;
    }
}

int AMTarnel::getErrorCodeForStatusCode(int httpStatus, bool& retry) {
    for (const StatusMapping& mapping : kStatusMappings) {
        if (mapping.status == httpStatus) {
            retry = mapping.retry;
            return mapping.code;
        }
    }
    // Any status outside the table, such as 404 or 500, may be repeated and ends as
    // kRequestFailed.
    retry = true;
    return kRequestFailed;
}
