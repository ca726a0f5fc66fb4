#pragma once
// The client of the cloud storage service: signed JSON requests to the
// service's REST API (storage offer, provisioning, container deletion, usage,
// application secrets, agreement notice) and the catalogue records they keep
// (credential records, provisioned storage). A caller constructs one,
// initialises it from the deployment's stored service credential and calls
// its operations; one object serves one caller at a time, on the caller's
// thread. Results: 0 success; 2 failure; 44149 throttled (HTTP 429, or the
// request headers could not be built); 20208 the service is out of storage
// (HTTP 507); 44220 another failed request; 186 a missing or invalid input;
// 187 a record that cannot be serialised; 189 a text that is not JSON.
#include <memory>
#include <string>

#include "frame/records/Status.h"
#include "platform/base/COxError.h"
#include "platform/http/ZKLibCurl.h"
#include "platform/log/EvDebug.h"
#include "platform/mm/MMTaskReturn.h"
#include "platform/msg/CredentialRecordMsgs.h"
#include "platform/msg/TarnelStorageMsgs.h"

class DBtran;
class ZKCloudAuthLib;

class AMTarnel {
public:
    static constexpr int kSuccess = 0;
    static constexpr int kFailed = amhx::kStatusFailed;
    static constexpr int kThrottled = 44149;
    static constexpr int kInsufficientStorage = 20208;
    static constexpr int kRequestFailed = 44220;
    static constexpr int kInvalidInput = 186;
    static constexpr int kNotSerialisable = 187;
    static constexpr int kNotJson = 189;
    // The global parameter that holds the id of the service credential record.
    static constexpr const char* kCredentialIdParameter = "Tarnel API Credential ID";

    AMTarnel();
    ~AMTarnel();
    AMTarnel(const AMTarnel&) = delete;
    AMTarnel& operator=(const AMTarnel&) = delete;

    // Signed requests.

    // Reads the service credential named by global parameter "Tarnel API
    // Credential ID" and readies the HTTP client and the token source: 0, or
    // 2 with the failure logged. Once ready, answers 0 at once.
    int initialize();
    // Sends body to url with the request kind, signed, retrying a throttled
    // or failed request; response is written only on success with a text.
    int sendHttpRequest(ZKLibCurl::RequestType kind, const std::string& url, const std::string& body,
                        std::string& response);
    int getErrorCodeForStatusCode(int httpStatus, bool& retry);
    // A copy of text fit for a log line: the values of its secret members masked.
    std::string maskPasswordForLogging(const std::string& text);
    const std::string& serviceEndpoint() const { return m_serviceEndpoint; }

    // Credential records.

    // Stores the deployment's service credential document (JSON): creates its
    // record on the first call, updates it on later ones.
    int saveTarnelCredentials(const std::string& json);
    int parseJSON(const std::string& json, App::CredentialRecordInfo& record);
    int createCredential(App::CredentialRecordInfo& record, int& newCredentialId, DBtran* tran = nullptr);
    int updateCredential(App::CredentialRecordInfo& record, int credentialId, DBtran* tran = nullptr);
    int deleteCredential(int credentialId, DBtran* tran = nullptr);

    // Storage information and provisioning.

    int getStorageInfo(const App::GetTarnelStorageInfoReq& request, App::GetTarnelStorageInfoResp& response);
    int parseStorageInfoJSON(const std::string& text, const App::TarnelStorageInfo& libraryStorage,
                             App::GetTarnelStorageInfoResp& response);
    int provisionStorage(App::Storage& storage, App::TarnelStorageContainer& container);
    // Deletes the container on the service, then its credential record.
    int deleteStorage(const App::TarnelStorageContainer& container);
    int recordProvisionedStorage(int deviceId, int libraryId, const App::TarnelStorageInfo& info,
                                 DBtran* tran = nullptr);

    // Usage, secret rotation, deletion task and agreement notice.

    int updateStorageUsage(int usage, DBtran* tran = nullptr);
    int parseUsageJSON(const std::string& text, std::string& deviceUsageXml);
    int rotateContainerAppSecret(DBtran* tran = nullptr);
    int parseAppSecretJSON(const std::string& text, std::string& credentialsXml);
    // Queues the media-manager task that deletes the device's container.
    int deleteStorage(int deviceId);
    // Runs that task on the text it was queued with.
    MMTaskReturn cleanupTarnelStorage(const std::string& taskText);
    int sendEulaInfo(int userId, const std::string& ipAddress);

private:
    bool setCommonHeaders(const std::string& body);
    COxError initCurlObject();

    bool m_initialised = false;
    EvDebug m_log;
    std::unique_ptr<ZKLibCurl> m_curl;
    std::unique_ptr<ZKCloudAuthLib> m_cloudAuth;
    std::string m_serviceEndpoint;
    std::string m_serviceScope;
    std::string m_serviceToken;  // clear text, wiped with the object
    std::string m_deploymentGuid;
    std::string m_deploymentId;
};
