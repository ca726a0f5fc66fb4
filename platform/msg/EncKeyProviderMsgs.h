#pragma once
// Tagged message records of the key-provider settings (message set 30). The
// Properties text of a key provider row is the XML form of an
// EncKeyProviderProperties record. Records read back from XML are plain
// VLMessageBase records of these types: read them by the field ids below.
#include <memory>
#include <string>
#include <utility>

#include "platform/msg/VLMessageBase.h"

namespace App {

// A user name and its secret password (in the stored form of ZKPassword).
struct UserCredentials : VLMessageBase {
    static constexpr FieldId kUserName{1, 1};
    static constexpr FieldId kPassword{1, 2};
    UserCredentials() : VLMessageBase(30, 2180) {}
};

// A client named by its id.
struct ClientEntity : VLMessageBase {
    static constexpr FieldId kClientId{1, 1};
    ClientEntity() : VLMessageBase(30, 2181) {}
};

// A folder on a client with the account used to reach it.
struct ClientLocation : VLMessageBase {
    static constexpr FieldId kFolder{1, 1};
    static constexpr FieldId kCredentials{1, 2};  // UserCredentials
    ClientLocation() : VLMessageBase(30, 2182) {}
};

// A client that keeps the pass-phrase of a pass-phrase provider.
struct PassphraseClient : VLMessageBase {
    static constexpr FieldId kClient{1, 1};    // ClientEntity
    static constexpr FieldId kLocation{1, 2};  // ClientLocation
    PassphraseClient() : VLMessageBase(30, 2184) {}

    // The client, its folder and the account that reaches it.
    static std::unique_ptr<PassphraseClient> make(int clientId, const std::string& folder,
                                                  const std::string& userName, const std::string& storedPassword) {
        auto credentials = std::make_unique<UserCredentials>();
        credentials->setText(UserCredentials::kUserName, userName);
        credentials->setText(UserCredentials::kPassword, storedPassword);
        auto location = std::make_unique<ClientLocation>();
        location->setText(ClientLocation::kFolder, folder);
        location->setRecord(ClientLocation::kCredentials, std::move(credentials));
        auto entity = std::make_unique<ClientEntity>();
        entity->setNumber(ClientEntity::kClientId, clientId);
        auto client = std::make_unique<PassphraseClient>();
        client->setRecord(kClient, std::move(entity));
        client->setRecord(kLocation, std::move(location));
        return client;
    }
};

// An Azure credential: what the Azure Key Vault provider hands the
// authentication library (the last three fields), and the application
// credential of the cloud storage service's containers.
struct AzureCredentialInfo : VLMessageBase {
    static constexpr FieldId kAuthType{1, 1};  // a number
    static constexpr FieldId kApplicationId{2, 2};
    static constexpr FieldId kSubscriptionId{3, 3};
    static constexpr FieldId kTenantId{4, 4};
    static constexpr FieldId kCertificateId{5, 5};
    static constexpr FieldId kCertificate{6, 6};  // enciphered (cloud/TarnelSecret.h)
    static constexpr FieldId kCertificateThumbprint{7, 7};
    static constexpr FieldId kEnvironment{8, 8};
    static constexpr FieldId kEndpoints{12, 12};  // AzureEndpoints (platform/msg/CredentialRecordMsgs.h)
    static constexpr FieldId kResourceGroupName{13, 13};
    static constexpr FieldId kStorageAccountName{15, 15};
    static constexpr FieldId kCertificateFile{16, 16};
    static constexpr FieldId kKeyVaultName{17, 17};
    static constexpr FieldId kEndpoint{18, 18};  // the Key Vault DNS suffix; empty for the public cloud
    AzureCredentialInfo() : VLMessageBase(30, 2183) {}
    AzureCredentialInfo(const AzureCredentialInfo& other) : AzureCredentialInfo() { copyFieldsFrom(other); }
    AzureCredentialInfo& operator=(const AzureCredentialInfo& other) {
        copyFieldsFrom(other);
        return *this;
    }
};

struct EncKeyProviderProperties : VLMessageBase {
    static constexpr FieldId kConfigFile{1, 1};
    static constexpr FieldId kHost{1, 2};
    static constexpr FieldId kPort{1, 3};  // a number
    static constexpr FieldId kCertFile{1, 4};
    static constexpr FieldId kKeyFile{1, 5};
    static constexpr FieldId kCaFile{1, 6};
    static constexpr FieldId kCertPassword{1, 7};        // stored form
    static constexpr FieldId kRegion{1, 8};
    static constexpr FieldId kAccountCredentials{1, 9};  // UserCredentials
    static constexpr FieldId kPassphraseFileName{1, 10};
    static constexpr FieldId kPassphraseClients{1, 11};  // list of PassphraseClient
    static constexpr FieldId kAzureCredentials{1, 12};   // AzureCredentialInfo
    EncKeyProviderProperties() : VLMessageBase(30, 1635) {}
};

}  // namespace App
