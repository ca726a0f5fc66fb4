// Provisioning a container of the cloud storage service for one offered
// combination of storage type, region, storage class and replication: the
// service makes the container, its secret goes into a new credential record,
// and the storage record receives the container and the mount path naming it.
#include <algorithm>
#include <memory>
#include <string>

#include "cloud/AMTarnel.h"
#include "cloud/AzurePublicCloud.h"
#include "cloud/RecordFields.h"
#include "cloud/TarnelStorageFields.h"
#include "keys/providers/KeyProvider.h"
#include "platform/base/COxString.h"
#include "platform/log/DebugLevels.h"

namespace {

using App::TarnelStorageInfo;
using ZkEntities::RegionEntity;

constexpr const char* kTag = "provisionStorage";
constexpr const char* kProvisionPath = "{1}/api/provision/storage";
constexpr const char* kProvisionBody =
    "{\"storagePoolName\":\"Storage\",\"type\":{1},\"region\":\"{2}\",\"storageClass\":{3},\"replication\":{4}}";
constexpr const char* kMountPath = "{1}{2}//{3}|-|__ZKCREDID__{4}";
constexpr const char* kInvalidRequest = "Error: Invalid parameters passed for provisioning storage";
// A storage class that needs no check against the offer and no mount-path suffix.
constexpr int kDefaultStorageClass = 0;
// A replication that needs no check against the offer.
constexpr int kDefaultReplication = 1;

bool listed(const VLMessageBase::IntList* list, int value) {
    return list && std::find(list->begin(), list->end(), value) != list->end();
}

bool setButEmpty(const VLMessageBase& requested, const VLField& field) {
    const VLMessageBase::IntList* list = amhx::cloud::intListOf(requested, field);
    return list && list->empty();
}

// A request names a region, and each list it sets has a first entry to test.
bool requestComplete(const VLMessageBase* requested) {
    return requested && amhx::cloud::firstRegionOf(*requested) &&
           !setButEmpty(*requested, TarnelStorageInfo::kStorageClasses) &&
           !setButEmpty(*requested, TarnelStorageInfo::kReplications);
}

bool offersRegion(const VLMessageBase& entry, const std::string& name) {
    const auto* regions = entry.list(TarnelStorageInfo::kRegions);
    return regions && std::any_of(regions->begin(), regions->end(), [&](const auto& region) {
               return amhx::cloud::fieldText(region.get(), RegionEntity::kRegionName) == name;
           });
}

// The first entry of the requested type decides; a complete request assumed.
bool offered(const App::GetTarnelStorageInfoResp& offer, const VLMessageBase& requested) {
    const auto* entries = offer.list(App::GetTarnelStorageInfoResp::kStorageInfo);
    if (!entries) return false;
    const long long type = amhx::cloud::storageTypeOf(requested);
    auto entry = std::find_if(entries->begin(), entries->end(), [&](const auto& candidate) {
        const long long* offeredType = candidate->number(TarnelStorageInfo::kStorageType);
        return offeredType && *offeredType == type;
    });
    if (entry == entries->end()) return false;
    const VLMessageBase& deciding = **entry;
    const int storageClass = amhx::cloud::firstOf(requested, TarnelStorageInfo::kStorageClasses, kDefaultStorageClass);
    const int replication = amhx::cloud::firstOf(requested, TarnelStorageInfo::kReplications, kDefaultReplication);
    const std::string region = amhx::cloud::fieldText(amhx::cloud::firstRegionOf(requested), RegionEntity::kRegionName);
    return offersRegion(deciding, region) &&
           (storageClass == kDefaultStorageClass ||
            listed(amhx::cloud::intListOf(deciding, TarnelStorageInfo::kStorageClasses), storageClass)) &&
           (replication == kDefaultReplication ||
            listed(amhx::cloud::intListOf(deciding, TarnelStorageInfo::kReplications), replication));
}

std::string provisionBody(const VLMessageBase& requested) {
    const std::string regionName = amhx::cloud::fieldText(amhx::cloud::firstRegionOf(requested), RegionEntity::kRegionName);
    return COxString::Format(
        kProvisionBody, {std::to_string(amhx::cloud::storageTypeOf(requested)),
                         KeyProvider::escapeJsonString(regionName, false),
                         std::to_string(amhx::cloud::firstOf(requested, TarnelStorageInfo::kStorageClasses, 0)),
                         std::to_string(amhx::cloud::firstOf(requested, TarnelStorageInfo::kReplications, 0))});
}

// The mount path's storage-class suffix: class 3 is written as 5.
std::string storageClassSuffix(const VLMessageBase& requested) {
    const int storageClass = amhx::cloud::firstOf(requested, TarnelStorageInfo::kStorageClasses, kDefaultStorageClass);
    if (storageClass == kDefaultStorageClass) return "";
    return "@" + std::to_string(storageClass == 3 ? 5 : storageClass);
}

// What the provisioning response says of the new container.
struct ProvisionedContainer {
    std::string storageAccount;
    std::string container;
    std::string applicationId;
    long long cloudDeviceType = 0;
};

ProvisionedContainer provisionedContainer(const App::CredentialRecordInfo& record) {
    const VLMessageBase* additional = record.record(App::CredentialRecordInfo::kAdditionalInfo);
    const VLMessageBase* azure = additional ? additional->record(App::AdditionalCredInfo::kAzureCredInfo) : nullptr;
    const VLMessageBase* tarnel = additional ? additional->record(App::AdditionalCredInfo::kTarnelCredInfo) : nullptr;
    return {amhx::cloud::fieldText(azure, App::AzureCredentialInfo::kStorageAccountName),
            amhx::cloud::fieldText(tarnel, App::TarnelCredInfo::kContainer),
            amhx::cloud::fieldText(azure, App::AzureCredentialInfo::kApplicationId),
            amhx::cloud::fieldNumber(tarnel, App::TarnelCredInfo::kCloudDeviceType)};
}

void fillContainer(const ProvisionedContainer& provisioned, App::TarnelStorageContainer& container) {
    container.setText(App::TarnelStorageContainer::kStorageAccountName, provisioned.storageAccount);
    container.setText(App::TarnelStorageContainer::kContainerName, provisioned.container);
    container.setText(App::TarnelStorageContainer::kApplicationId, provisioned.applicationId);
}

// A copy of the storage record's nested record in field, or a new one of type T.
template <class T>
std::unique_ptr<T> nestedCopy(const App::Storage& storage, VLMessageBase::FieldId field) {
    auto copy = std::make_unique<T>();
    if (const VLMessageBase* nested = storage.record(field)) copy->copyFieldsFrom(*nested);
    return copy;
}

// The storage record takes the new container, its credential and the mount path.
void fillStorage(const ProvisionedContainer& provisioned, int credentialId, const std::string& mountPath,
                 App::Storage& storage) {
    auto credential = nestedCopy<ZkEntities::CredentialEntity>(storage, App::Storage::kCredential);
    credential->setNumber(ZkEntities::CredentialEntity::kCredentialId, credentialId);
    storage.setRecord(App::Storage::kCredential, std::move(credential));
    storage.setNumber(App::Storage::kPriorDeviceType, amhx::cloud::fieldNumber(&storage, App::Storage::kCloudDeviceType));
    storage.setNumber(App::Storage::kCloudDeviceType, provisioned.cloudDeviceType);
    storage.setText(App::Storage::kContainerName, provisioned.container);
    auto userPassword = nestedCopy<App::UserPassword>(storage, App::Storage::kUserPassword);
    userPassword->setText(App::UserPassword::kUserName, mountPath);
    storage.setRecord(App::Storage::kUserPassword, std::move(userPassword));
}

}  // namespace

int AMTarnel::provisionStorage(App::Storage& storage, App::TarnelStorageContainer& container) {
    // Checked before anything is sent: a request without a region, or with a
    // storage-class or replication list that is set but empty, has no first
    // entry to test against the offer.
    const VLMessageBase* requested = storage.record(App::Storage::kRequestedStorage);
    if (!requestComplete(requested)) {
        m_log.Debug(kTag, "%s", kInvalidRequest);
        return kInvalidInput;
    }
    if (int rc = initialize(); rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to initialize Tarnel context. ErrorCode[%d]", rc);
        return rc;
    }
    App::GetTarnelStorageInfoResp offer;
    if (int rc = getStorageInfo(App::GetTarnelStorageInfoReq(), offer); rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to get storage info. ErrorCode[%d]", rc);
        return rc;
    }
    if (!offered(offer, *requested)) {
        m_log.Debug(kTag, "%s", kInvalidRequest);
        return kInvalidInput;
    }
    std::string response;
    if (int rc = sendHttpRequest(ZKLibCurl::kPost, COxString::Format(kProvisionPath, {m_serviceEndpoint}),
                                 provisionBody(*requested), response);
        rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to provision storage. ErrorCode[%d]", rc);
        return rc;
    }
    App::CredentialRecordInfo record;
    if (int rc = parseJSON(response, record); rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to unserialize provision storage response. ErrorCode[%d]", rc);
        return rc;
    }
    const ProvisionedContainer provisioned = provisionedContainer(record);
    fillContainer(provisioned, container);
    int credentialId = 0;
    if (int rc = createCredential(record, credentialId); rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to save provision storage response. ErrorCode[%d]", rc);
        // A container that no credential record holds would stay provisioned unused.
        deleteStorage(container);
        return rc;
    }
    container.setNumber(App::TarnelStorageContainer::kCredentialId, credentialId);
    const std::string mountPath = COxString::Format(
        kMountPath, {amhx::cloud::kBlobStorageHostSuffix, storageClassSuffix(*requested), provisioned.storageAccount,
                     amhx::cloud::fieldText(storage.record(App::Storage::kUserPassword), App::UserPassword::kUserName)});
    fillStorage(provisioned, credentialId, mountPath, storage);
    m_log.DebugLvl(kTag, kDebugDetail, "Successfully provisioned storage");
    return kSuccess;
}
