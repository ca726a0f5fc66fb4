/*
 * Sends HTTPS requests over one libcurl handle that is kept from request to request. ZKLibCurlInit
 * has to come first, because it makes the handle; without one, the option setters and the send
 * return false. A send gathers the body in m_response through collect, where GetHttpResponse finds
 * it until the next send. Two lists are shared by all objects, each behind its own mutex: the
 * connect-to entries, read at init, and the record of options set.
 */
#include "platform/http/ZKLibCurl.h"

#include <curl/curl.h>
#include <strings.h>

#include <mutex>

#include "platform/log/EvDebug.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

constexpr const char* kSection = "Http";
constexpr long kDefaultConnectTimeoutMs = 15000;
constexpr long kDefaultRequestTimeoutMs = 60000;

std::mutex g_connectToMutex;
std::vector<std::string> g_connectTo;

// Guards both the switch and the list, so an option is never added halfway through a change of the
// switch.
std::mutex g_optionsMutex;
bool g_recordOptions = false;
std::vector<std::pair<int, std::string>> g_options;

void recordOption(int option, std::string value) {
    std::lock_guard<std::mutex> lock(g_optionsMutex);
    if (g_recordOptions) g_options.emplace_back(option, std::move(value));
}

long settingMs(const char* key, long fallback) {
    // ms starts as the fallback, which therefore stands whenever getNumber leaves it alone.
    unsigned int ms = static_cast<unsigned int>(fallback);
    ZKPlatformInfo().getNumber(kSection, key, &ms);
    return static_cast<long>(ms);
}

// libcurl may call this many times for one body. Returning any count other than the one offered
// would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Only libcurl's own progress texts: header and data lines carry tokens and
// keys, and the lines on a login ("Proxy auth using Basic with user ...") name
// its user.
int traceText(CURL*, curl_infotype type, char* data, size_t size, void*) {
    if (type != CURLINFO_TEXT) return 0;
    // The data has no closing zero, so its size must be given.
    std::string line(data, size);
    if (line.find(" auth using ") != std::string::npos) return 0;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    EvDebug log;
    log.Debug("ZKLibCurl", "%s", line.c_str());
    return 0;
}

bool hasContentType(const curl_slist* headers) {
    for (; headers != nullptr; headers = headers->next)
        if (strncasecmp(headers->data, "Content-Type:", 13) == 0) return true;
    return false;
}

const char* methodOf(int requestType) {
    switch (requestType) {
        case ZKLibCurl::kGet: return "GET";
        case ZKLibCurl::kPost: return "POST";
        case ZKLibCurl::kPut: return "PUT";
        case ZKLibCurl::kDelete: return "DELETE";
        // An unknown type gives null, which makes the send fail before anything goes out.
        default: return nullptr;
    }
}

}  // namespace

ZKLibCurl::ZKLibCurl() {
    // The global setup of libcurl has to run before the first handle is made, and once is enough
    // however many objects there are.
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ZKLibCurl::~ZKLibCurl() {
    curl_slist_free_all(m_headers);
    curl_slist_free_all(m_connectTo);
    if (m_handle != nullptr) curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

int ZKLibCurl::ZKLibCurlInit(const std::string& contentType) {
    if (m_handle == nullptr) m_handle = curl_easy_init();
    CURL* curl = static_cast<CURL*>(m_handle);
    if (curl == nullptr) return 0;
    m_contentType = contentType;
    {
        // Entries are copied under the lock, so a later setConnectTo does not reach this object
        // until its next init. libcurl keeps a pointer to the finished list, which is why it is a
        // member and is freed in the destructor.
        std::lock_guard<std::mutex> lock(g_connectToMutex);
        for (const auto& entry : g_connectTo) m_connectTo = curl_slist_append(m_connectTo, entry.c_str());
    }
    const std::string caFile = zk::settings::get(kSection, "CA_FILE").value_or("");
    // The chain stops at the first option refused, and init then returns 0. Host check 2 demands
    // that the certificate match the host name, and the protocol limits hold for redirects too.
    // The response string is registered by address, so the object must stay where it is while the
    // handle is in use.
    bool ok = curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settingMs("CONNECT_TIMEOUT_MS",
                                                                          kDefaultConnectTimeoutMs)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settingMs("REQUEST_TIMEOUT_MS",
                                                                   kDefaultRequestTimeoutMs)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_response) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_CONNECT_TO, m_connectTo) == CURLE_OK;
    if (ok && !caFile.empty()) ok = curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK;
    return ok ? 1 : 0;
}

// The option must be one that takes a long: curl_easy_setopt is variadic and cannot convert the
// value. It is recorded even when there is no handle or libcurl refuses it.
bool ZKLibCurl::ZKLibCurlSetAdditionalOptionsIntValue(int option, long value) {
    recordOption(option, std::to_string(value));
    return m_handle != nullptr &&
           curl_easy_setopt(static_cast<CURL*>(m_handle), static_cast<CURLoption>(option), value) == CURLE_OK;
}

bool ZKLibCurl::ZKLibCurlSetAdditionalOptionsStringValue(int option, const std::string& value) {
    recordOption(option, value);
    return m_handle != nullptr && curl_easy_setopt(static_cast<CURL*>(m_handle), static_cast<CURLoption>(option),
                                                   value.c_str()) == CURLE_OK;
}

void ZKLibCurl::toggleTrace(bool on) {
    if (m_handle == nullptr) return;
    CURL* curl = static_cast<CURL*>(m_handle);
    // The callback is set before the verbose switch goes on, as libcurl would otherwise write its
    // texts to stderr.
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, on ? &traceText : nullptr);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, on ? 1L : 0L);
}

void ZKLibCurl::ZKLibCurlFreeHttpHeaderList() {
    curl_slist_free_all(m_headers);
    // Without this the next append would extend a freed list and the destructor would free it
    // again.
    m_headers = nullptr;
}

bool ZKLibCurl::ZKLibCurlAppendHeader(int type, const std::string& line) {
    if (type != 0) return false;
    // On failure the append returns null and leaves the old list as it was, so m_headers changes
    // only after success.
    curl_slist* grown = curl_slist_append(m_headers, line.c_str());
    if (grown == nullptr) return false;
    m_headers = grown;
    return true;
}

bool ZKLibCurl::ZKLibCurlSendHttpReq(int requestType, const std::string& url, const char* body, size_t length) {
    // Cleared before any check, so that a failed send does not show the body or status of the one
    // before.
    m_response.clear();
    m_httpStatus = 0;
    CURL* curl = static_cast<CURL*>(m_handle);
    const char* method = methodOf(requestType);
    if (curl == nullptr || method == nullptr) return false;

    curl_slist* headers = m_headers;
    curl_slist* ownLine = nullptr;
    const std::string contentLine = "Content-Type: " + m_contentType;
    // A Content-Type line the caller appended wins over the one given at init. Otherwise a line of
    // our own is linked in front of m_headers for this request, leaving the member list unchanged.
    if (!m_contentType.empty() && !hasContentType(m_headers)) {
        ownLine = curl_slist_append(nullptr, contentLine.c_str());
        if (ownLine == nullptr) return false;
        ownLine->next = m_headers;
        headers = ownLine;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The handle remembers the last request, so GET and POST must reset the name a PUT or DELETE
    // left behind. Those two are sent as a POST with just the method word replaced.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, requestType == kGet || requestType == kPost ? nullptr : method);
    if (requestType == kGet) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The pointer must not be null, or libcurl would look to its read callback for the body.
        // The bytes are not copied, so body has to live until the perform call returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body != nullptr ? body : "");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body != nullptr ? length : 0));
    }
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &m_httpStatus);
    // The handle must let go of the list before our line is freed, or it would keep a dangling
    // pointer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    if (ownLine != nullptr) {
        // Cut off first, since freeing follows the links and would take m_headers along.
        ownLine->next = nullptr;
        curl_slist_free_all(ownLine);
    }
    if (result != CURLE_OK) {
        EvDebug log;
        log.Debug("ZKLibCurl", "Request %s [%s] failed: [%s]", method, url.c_str(), curl_easy_strerror(result));
        return false;
    }
    // 204 counts as success, 304 does not. After a refusal by the server the body can still be
    // read with GetHttpResponse.
    return m_httpStatus >= 200 && m_httpStatus < 300;
}

// The pointer is good until the next send or the end of the object. The length matters because a
// body may hold zero bytes.
const char* ZKLibCurl::GetHttpResponse(size_t& length) const {
    length = m_response.size();
    return m_response.c_str();
}

void ZKLibCurl::setConnectTo(std::vector<std::string> entries) {
    std::lock_guard<std::mutex> lock(g_connectToMutex);
    g_connectTo = std::move(entries);
}

void ZKLibCurl::recordOptions(bool on) {
    std::lock_guard<std::mutex> lock(g_optionsMutex);
    g_recordOptions = on;
    // Switching on starts an empty record; switching off keeps it, so it can still be read
    // afterwards.
    if (on) g_options.clear();
}

std::vector<std::pair<int, std::string>> ZKLibCurl::recordedOptions() {
    std::lock_guard<std::mutex> lock(g_optionsMutex);
    return g_options;
}
