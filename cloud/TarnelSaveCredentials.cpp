// The deployment's service credential: stored once as a credential record
// whose id global parameter "Tarnel API Credential ID" keeps, and updated in
// place on every later call.
#include <string>

#include "cloud/AMTarnel.h"
#include "platform/log/DebugLevels.h"
#include "platform/settings/ZKGlobalParam.h"

namespace {
constexpr const char* kTag = "saveTarnelCredentials";
}  // namespace

int AMTarnel::saveTarnelCredentials(const std::string& json) {
    // Nothing to save is a success: neither the credential record nor the global parameter is
    // touched.
    if (json.empty()) {
        m_log.DebugLvl(kTag, kDebugDetail, "Info: Input JSON is empty");
        return kSuccess;
    }
    App::CredentialRecordInfo record;
    // Parsed before anything is read or written, so malformed JSON leaves the stored credential as
    // it is.
    if (int rc = parseJSON(json, record); rc != kSuccess) {
        m_log.Error(kTag, "Error: Failed to unserialize tarnel info. ErrorCode[%d]", rc);
        return rc;
    }
    int credentialId = 0;
    // A parameter that is not set is the normal state before the first save, so it goes on to the
    // creation below; other failures stop here.
    if (int rc = ZKGlobalParam::get(AMTarnel::kCredentialIdParameter, credentialId);
        rc != 0 && rc != ZKGlobalParam::kGlobalParamNotSet) {
        m_log.Error(kTag, "Error: Failed to get tarnel info id. ErrorCode[%d]", rc);
        return kFailed;
    }
    if (credentialId >= 1) {
        if (int rc = updateCredential(record, credentialId); rc != kSuccess) {
            m_log.Error(kTag, "Error: Failed to update tarnel info. ErrorCode[%d]", rc);
            return rc;
        }
        return kSuccess;
    }
    int newId = 0;
    if (int rc = createCredential(record, newId); rc != kSuccess) {
        m_log.Error(kTag, "Error: Failed to save tarnel info. ErrorCode[%d]", rc);
        return rc;
    }
    // Written only after the record exists, so the parameter is never given the id of a record
    // whose creation failed. AMTarnel::initialize finds the credential through this id.
    if (int rc = ZKGlobalParam::set(AMTarnel::kCredentialIdParameter, newId); rc != 0) {
        m_log.Error(kTag, "Error: Failed to save tarnel info id. ErrorCode[%d]", rc);
        return kFailed;
    }
    return kSuccess;
}
