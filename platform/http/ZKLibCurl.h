#pragma once
// The platform's HTTPS client, over libcurl: one client per caller, used by
// one thread at a time. Peers are always verified (certificate and host name)
// against the system's trusted authorities, or the bundle of setting
// "Http"/"CA_FILE" when set; only https URLs are followed. Every request is
// bounded by "Http"/"CONNECT_TIMEOUT_MS" (default 15000) to connect and
// "Http"/"REQUEST_TIMEOUT_MS" (default 60000) in all, read when the client is
// initialised.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct curl_slist;

class ZKLibCurl {
public:
    enum RequestType { kGet = 0, kPost = 1, kPut = 2, kDelete = 3 };

    ZKLibCurl();
    ~ZKLibCurl();
    ZKLibCurl(const ZKLibCurl&) = delete;
    ZKLibCurl& operator=(const ZKLibCurl&) = delete;

    // Sets the client up with the content type of its bodies, sent when no
    // header line gives one. 1 on success, else 0.
    int ZKLibCurlInit(const std::string& contentType);

    // A libcurl option by its number (a long or a text option). True on success.
    bool ZKLibCurlSetAdditionalOptionsIntValue(int option, long value);
    bool ZKLibCurlSetAdditionalOptionsStringValue(int option, const std::string& value);

    // Trace of the connection's progress to log "ZKLibCurl" (never headers,
    // bodies or the user of a login, which carry tokens, key material and
    // credentials).
    void toggleTrace(bool on);

    void ZKLibCurlFreeHttpHeaderList();
    // Appends a header line ("Name: value"); type 0 is a request header. True on success.
    bool ZKLibCurlAppendHeader(int type, const std::string& line);

    // Sends the request with body (length bytes; may be null for none). True
    // when it was answered with an HTTP status of 2xx. The reply body is kept
    // for GetHttpResponse whatever the outcome.
    bool ZKLibCurlSendHttpReq(int requestType, const std::string& url, const char* body, size_t length);

    // The reply body of the last request (empty, never null) and its length,
    // valid until the next request.
    const char* GetHttpResponse(size_t& length) const;

    // The HTTP status of the last request; 0 when none was received.
    long GetHttpErrorCode() const { return m_httpStatus; }

    // Test hook: "HOST:PORT:CONNECT-HOST:CONNECT-PORT" entries that send every
    // client's connections for HOST:PORT to another address (as curl's
    // --connect-to), so tests reach a local stand-in by the service's real name.
    static void setConnectTo(std::vector<std::string> entries);

    // Test hook: while on (switching on empties the record), every client
    // records the additional options set on it, by number with the value as
    // text, in order.
    static void recordOptions(bool on);
    static std::vector<std::pair<int, std::string>> recordedOptions();

private:
    void* m_handle = nullptr;  // CURL*
    curl_slist* m_headers = nullptr;
    curl_slist* m_connectTo = nullptr;
    std::string m_contentType;
    std::string m_response;
    long m_httpStatus = 0;
};
