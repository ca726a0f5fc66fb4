/*
 * Turns a provider's stored settings into a filled ProviderProperties, from two sources. The XML
 * record is read first and supplies, among the rest, the configFile text; the AWS reader then
 * takes that same field as its profile name, so it relies on the record having been read before
 * it. Both log the reason for a failure and answer false, and both write fields as they go, so
 * after false the properties may be partly filled and should not be used.
 */
#include "keys/providers/ProviderPropertiesReader.h"

#include <cstdint>
#include <cstdlib>

#include "platform/crypto/ZKPassword.h"
#include "platform/files/FXPath.h"
#include "platform/settings/INIFileReader.h"

namespace {

constexpr const char* kOperation = "getProviderInstance";

// A null record and an absent field both read as "", which lets callers pass on a nested record
// without checking that it exists.
std::string textOf(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const std::string* text = record ? record->text(field) : nullptr;
    return text ? *text : std::string();
}

// Flattens one nested client entry. Any of its sub-records may be absent: a missing client id
// becomes 0 and missing texts become "".
PassphraseClient_t passphraseClient(const VLMessageBase& entry, const std::string& fileName) {
    using App::PassphraseClient;
    const VLMessageBase* client = entry.record(PassphraseClient::kClient);
    const VLMessageBase* location = entry.record(PassphraseClient::kLocation);
    const VLMessageBase* account = location ? location->record(App::ClientLocation::kCredentials) : nullptr;
    const long long* clientId = client ? client->number(App::ClientEntity::kClientId) : nullptr;
    PassphraseClient_t out;
    out.clientId = clientId ? static_cast<int>(*clientId) : 0;
    out.path = FXPath::Append(textOf(location, App::ClientLocation::kFolder), fileName);
    out.userName = textOf(account, App::UserCredentials::kUserName);
    out.password = textOf(account, App::UserCredentials::kPassword);  // stays in its stored form
    return out;
}

}  // namespace

bool readPropertiesRecord(int keyProviderId, const std::string& providerName, const std::string& xml,
                          ProviderProperties& properties, KeyLog& log) {
    using R = App::EncKeyProviderProperties;
    R record;
    if (record.unserializeXml(xml) != 0) {
        // The text holds secrets in their stored forms: never logged.
        log.write(kOperation, "Unserialize Failed.Input XML of provider [%d], length [%zu]", keyProviderId,
                  xml.size());
        return false;
    }
    properties.configFile = textOf(&record, R::kConfigFile);
    properties.host = textOf(&record, R::kHost);
    const long long* port = record.number(R::kPort);
    // The record holds the port as a 64-bit number and only its low 32 bits are kept: 5696 stays
    // 5696, while 4294967301 would become 5. An absent port gives 0.
    properties.port = port ? static_cast<int>(static_cast<uint32_t>(*port)) : 0;
    properties.certFile = textOf(&record, R::kCertFile);
    properties.keyFile = textOf(&record, R::kKeyFile);
    properties.caFile = textOf(&record, R::kCaFile);
    properties.certPassword = textOf(&record, R::kCertPassword);
    properties.region = textOf(&record, R::kRegion);

    const VLMessageBase* account = record.record(R::kAccountCredentials);
    properties.accessKeyId = textOf(account, App::UserCredentials::kUserName);
    const std::string storedSecret = textOf(account, App::UserCredentials::kPassword);
    // An empty stored secret is not an error: decryption is skipped and secretAccessKey keeps the
    // value it had. When decryption fails, the pass-phrase clients and Azure credentials further
    // down are not read.
    if (!storedSecret.empty() && ZKPassword::decrypt(storedSecret, properties.secretAccessKey) != ZKPassword::kOk) {
        log.write(kOperation, "Error. Failed to decrypt AWS account password for provider [%s].",
                  providerName.c_str());
        return false;
    }

    // The record has one file name for all its clients; what differs per client is the folder it
    // is appended to. Entries are added to the list, not replaced, so a second read into the same
    // properties would list the clients twice.
    const std::string fileName = textOf(&record, R::kPassphraseFileName);
    if (const auto* clients = record.list(R::kPassphraseClients))
        for (const auto& entry : *clients) properties.passphraseClients.push_back(passphraseClient(*entry, fileName));

    if (const VLMessageBase* azure = record.record(R::kAzureCredentials))
        properties.azureCredentials.copyFieldsFrom(*azure);
    return true;
}

bool readAwsSharedCredentials(ProviderProperties& properties, KeyLog& log) {
    const char* file = std::getenv("AWS_SHARED_CREDENTIALS_FILE");
    // A variable that is set but empty is treated like one that is not set.
    if (!file || !*file) {
        log.write(kOperation, "Error. AWS_SHARED_CREDENTIALS_FILE environment variable is missing");
        return false;
    }
    INIFileReader ini;
    ini.setINIFileName(file);
    const std::string& profile = properties.configFile;
    if (!ini.sectionExists(profile)) {
        log.write(kOperation, "Error. AWS_SHARED_CREDENTIALS_FILE [%s] is missing profile [%s]", file,
                  profile.c_str());
        return false;
    }
    const struct {
        const char* key;
        std::string* target;
    } entries[] = {
        {"aws_access_key_id", &properties.accessKeyId},
        {"aws_secret_access_key", &properties.secretAccessKey},
        {"region", &properties.region},
    };
    // The three entries are all required, and an empty value counts as missing. Each target is
    // overwritten before it is tested, so a profile lacking only "region" returns false with both
    // key fields already replaced.
    for (const auto& entry : entries) {
        *entry.target = ini.getKeyValue(entry.key, profile);
        if (entry.target->empty()) {
            log.write(kOperation, "Error. AWS_SHARED_CREDENTIALS_FILE [%s] is missing %s under profile [%s]", file,
                      entry.key, profile.c_str());
            return false;
        }
    }
    return true;
}
