// Readying the client: the service credential named by the deployment's
// global parameter, the deployment's identity, the HTTP client and the token
// source.
#include "cloud/AMTarnel.h"
#include "cloud/RecordFields.h"
#include "cloud/TarnelSecret.h"
#include "keys/datakeys/ZKQuadrel.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "platform/cred/CredentialMgrHelper.h"
#include "platform/settings/ZKGlobalParam.h"

namespace {

constexpr const char* kTag = "initialize";
constexpr int kCredentialRecordKind = 0;

// Endpoint, scope and clear service token of the service credential (empty
// where it has none): 0, or the failure of deciphering the token.
int readServiceCredential(const VLMessageBase* stored, std::string& endpoint, std::string& scope,
                          std::string& token) {
    using amhx::cloud::fieldText;
    endpoint = fieldText(stored, App::TarnelCredInfo::kServiceEndpoint);
    scope = fieldText(stored, App::TarnelCredInfo::kServiceScope);
    // Cleared first because a credential without a token returns 0 below, and that must leave an
    // empty token, not one kept from an earlier attempt that failed later on.
    token.clear();
    const std::string enciphered = fieldText(stored, App::TarnelCredInfo::kTarnelToken);
    return enciphered.empty() ? 0 : amhx::cloud::decipherSecret(enciphered, token);
}

}  // namespace

int AMTarnel::initialize() {
    // provisionStorage calls this and then getStorageInfo, which calls it again; the second call
    // ends here without reading the credential again.
    if (m_initialised) return kSuccess;

    int credentialId = 0;
    int rc = ZKGlobalParam::get(AMTarnel::kCredentialIdParameter, credentialId);
    CredentialRecordFields credential;
    // The record is read only when the parameter was, so rc holds whichever of the two steps
    // failed and one test covers both.
    if (rc == 0) rc = CredentialMgrHelper::getCredentialsFromAssocIdForEntity(kCredentialRecordKind, credentialId,
                                                                               credential);
    if (rc != 0) {
        m_log.Debug(kTag, "Error: Failed to get tarnel info id. ErrorCode[%d]", rc);
        return kFailed;
    }

    App::AdditionalCredInfo info;
    rc = info.unserializeXml(credential.additionalInfo);
    if (rc != 0) {
        m_log.Debug(kTag, "Error: Failed to unserialize tarnel info. ErrorCode[%d]", rc);
        return kFailed;
    }
    rc = readServiceCredential(info.record(App::AdditionalCredInfo::kTarnelCredInfo), m_serviceEndpoint,
                               m_serviceScope, m_serviceToken);
    if (rc != 0) {
        m_log.Debug(kTag, "Error: Failed to decipher the tarnel token. ErrorCode[%d]", rc);
        return kFailed;
    }

    // setCommonHeaders sends both identity values with its requests, as m-quadrel-guid and
    // m-quadrel-id.
    ZKQuadrel(ZKQuadrel::kLocal).getQuadrelGUID(m_deploymentGuid);
    m_deploymentId = std::to_string(ZKQuadrel::kLocal);

    if (const COxError error = initCurlObject(); error.IsError()) {
        m_log.Debug(kTag, "Error: Failed to initialize curl. Error[%s]", error.AsString().c_str());
        return kFailed;
    }
    // Held locally until the checks have passed, so m_cloudAuth takes over the token source only
    // once one was really obtained.
    std::unique_ptr<ZKCloudAuthLib> cloudAuth;
    const COxError error = ZKCloudAuthLib::getZKCloudAuthLibInstance(0, credentialId, true, cloudAuth);
    // A null instance without an error counts as a failure too, because setCommonHeaders
    // dereferences m_cloudAuth without a test.
    if (error.IsError() || cloudAuth == nullptr) {
        m_log.Debug(kTag, "Error: Failed to initialize cloud auth lib. Error[%s]", error.AsString().c_str());
        return kFailed;
    }
    m_cloudAuth = std::move(cloudAuth);
    // Must stay the last step: sendHttpRequest tests only this flag before using the HTTP client
    // and the token source. After a failure above it stays false, and the next call runs all the
    // steps again.
    m_initialised = true;
    return kSuccess;
}
