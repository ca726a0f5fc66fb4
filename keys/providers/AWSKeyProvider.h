#pragma once
// Key provider of type 3: master keys are KMS keys of AWS KMS that never leave
// it. A create makes a KMS key for the entity and has KMS encrypt the caller's
// key under it; a get has KMS decrypt it again; a revoke schedules the KMS
// key's deletion 7 days ahead. Requests are POSTs of JSON bodies to the
// regional KMS endpoint, signed with AWS Signature Version 4 at the time the
// provider was made.
#include <map>
#include <memory>
#include <string>

#include "keys/providers/KeyLog.h"
#include "keys/providers/KeyProvider.h"
#include "platform/http/ZKLibCurl.h"

class AWSKeyProvider : public KeyProvider {
public:
    static constexpr int kStatusFailed = 191;

    AWSKeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties, int jobId,
                   int useLocalDebug, EvDebug* debug);

    int createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) override;
    int getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) override;
    int revokeMasterKey(const RevokeMasterKeyArgs_t& args) override;

    int encryptKeyUsingMasterKey(const std::string& keyText, const std::string& keyId, std::string& wrapped);

    // The KMS endpoint host of a region, by AWS's rule for its partition.
    static std::string endpointHost(const std::string& region);
    const std::string& getEndpointUrl() const { return endpointUrl; }

    bool setCommonHeaders(const std::string& target, const std::string& body);
    std::string getAuthorizationHeader(const std::string& target, const std::string& body);
    bool sendHttpRequest(const std::string& target, const std::string& url, const std::string& body,
                         std::string& reply);

private:
    void init();
    std::unique_ptr<ZKLibCurl> getCurlObject();

    KeyLog log;
    std::unique_ptr<ZKLibCurl> curl;
    std::map<std::string, std::string> regionEndpoints;
    std::string requestDate;
    std::string requestTimestamp;
    std::string endpointUrl;
};
