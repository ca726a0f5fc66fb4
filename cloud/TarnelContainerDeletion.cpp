// Deleting a provisioned container: first on the service, then its credential
// record, so that a failed service call leaves the credential for a later try.
#include <string>

#include "cloud/AMTarnel.h"
#include "catalog/access/CatalogReads.h"
#include "cloud/RecordFields.h"
#include "keys/providers/KeyProvider.h"
#include "platform/base/COxString.h"

namespace {

constexpr const char* kTag = "deleteStorage";
constexpr const char* kContainerPath = "{1}/api/storage/container";
constexpr const char* kDeletionBody =
    "{\"containers\":[{\"storageAccountName\":\"{1}\",\"container\":\"{2}\",\"applicationId\":\"{3}\"}]}";

}  // namespace

int AMTarnel::deleteStorage(const App::TarnelStorageContainer& container) {
    using App::TarnelStorageContainer;
    const std::string account = amhx::cloud::fieldText(&container, TarnelStorageContainer::kStorageAccountName);
    const std::string name = amhx::cloud::fieldText(&container, TarnelStorageContainer::kContainerName);
    if (name.empty()) {
        m_log.Debug(kTag, "Error: Missing storage details");
        return kInvalidInput;
    }
    // A credential id too wide for its column names no credential record: the
    // container is refused before anything is deleted, never with the record
    // of the id's low half.
    const long long credentialField = amhx::cloud::fieldNumber(&container, TarnelStorageContainer::kCredentialId);
    const auto credentialId = amhx::column32(static_cast<uint64_t>(credentialField));
    if (!credentialId) {
        m_log.Debug(kTag, "Error: Credential [%lld] of the container does not fit its column", credentialField);
        return kInvalidInput;
    }
    if (int rc = initialize(); rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to initialize Tarnel context. ErrorCode[%d]", rc);
        return rc;
    }
    const std::string applicationId = amhx::cloud::fieldText(&container, TarnelStorageContainer::kApplicationId);
    const std::string body = COxString::Format(
        kDeletionBody, {KeyProvider::escapeJsonString(account, false), KeyProvider::escapeJsonString(name, false),
                        KeyProvider::escapeJsonString(applicationId, false)});
    std::string response;
    if (int rc = sendHttpRequest(ZKLibCurl::kDelete, COxString::Format(kContainerPath, {m_serviceEndpoint}), body,
                                 response);
        rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to delete storage for storageAccount [%s], container [%s]. Error[%d : %s]",
                    account.c_str(), name.c_str(), rc, response.c_str());
        return rc;
    }
    m_log.Debug(kTag, "Successfully deleted Tarnel storage for storageAccount [%s], container [%s]", account.c_str(),
                name.c_str());
    if (int rc = deleteCredential(*credentialId); rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to delete credentail [%d]. ErrorCode[%d]", *credentialId, rc);
        return rc;
    }
    return kSuccess;
}
