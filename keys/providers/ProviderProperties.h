#pragma once
// The settings of a key provider, copied out of its Properties record.
#include <string>
#include <vector>

#include "keys/providers/MasterKeyRecords.h"
#include "platform/msg/EncKeyProviderMsgs.h"

struct ProviderProperties {
    std::string configFile;    // KMIP: client configuration file; AWS KMS: profile of the shared credentials
    std::string host;          // KMIP server
    int port = 0;
    std::string certFile;
    std::string keyFile;
    std::string caFile;
    std::string certPassword;  // stored form (ZKPassword)
    std::string region;        // AWS
    std::string accessKeyId;
    std::string secretAccessKey;  // clear text: never logged
    std::vector<PassphraseClient_t> passphraseClients;
    App::AzureCredentialInfo azureCredentials;
};
