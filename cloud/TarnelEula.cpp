// The agreement notice: tells the service that a user of the management
// server accepted the service agreement.
#include <string>

#include "Db/Tbl/UMUsers.h"
#include "catalog/access/CatalogReads.h"
#include "cloud/AMTarnel.h"
#include "keys/providers/KeyProvider.h"
#include "platform/base/COxString.h"
#include "platform/db/DBtran.h"

namespace {

constexpr const char* kEulaPath = "{1}/api/eula";
// The quotes around each placeholder belong to the template, so the values are escaped but bring
// no quotes of their own.
constexpr const char* kEulaBody = R"({"userName":"{1}","emailId":"{2}","ipAddress":"{3}"})";

// A login such as a"b would otherwise end its JSON string early and spoil the body.
std::string escaped(const std::string& text) { return KeyProvider::escapeJsonString(text, false); }

}  // namespace

int AMTarnel::sendEulaInfo(int userId, const std::string& ipAddress) {
    constexpr const char* kTag = "sendEulaInfo";
    DBtran readTran;  // never started: the user is read as committed
    UMUsers users(&readTran);
    users.setIsolationType(amhx::kIsolationNoTran);
    // Zero and negative ids are turned away before initialize and the query, so they cost no work
    // on the service or the database.
    if (userId <= 0) {
        m_log.Debug(kTag, "Error: Invalid UserId");
        return kInvalidInput;
    }
    // Comes before m_serviceEndpoint is used to build the address below, and its code is passed to
    // the caller unchanged.
    if (int rc = initialize(); rc != kSuccess) {
        m_log.Debug(kTag, "Error: Failed to initialize Tarnel context. ErrorCode[%d]", rc);
        return rc;
    }
    users.setWhere("id=%d", userId);
    // Without the user's row there is no name or mail address to report, so nothing is sent.
    if (int rc = getOneRow(users, false, -1, 0); rc != 0) {
        m_log.Debug(kTag, "Failed to fetch details of user id [%d], errCode[%d]", userId, rc);
        return kFailed;
    }
    const std::string login = users.getDataPtr()->login;
    const std::string email = users.getDataPtr()->email;
    // Only the body gets the escaped texts; login and email stay as they were read for the log
    // line of a failure.
    const std::string body = COxString::Format(kEulaBody, {escaped(login), escaped(email), escaped(ipAddress)});
    std::string response;
    if (int rc = sendHttpRequest(ZKLibCurl::kPost, COxString::Format(kEulaPath, {m_serviceEndpoint}), body, response);
        rc != kSuccess) {
        // The service's reply passes through maskPasswordForLogging before it is logged.
        m_log.Debug(kTag,
                    "Error: EULA acceptance failed for userName [%s], emailId [%s], ipAddress [%s]. Error[%d : %s]",
                    login.c_str(), email.c_str(), ipAddress.c_str(), rc, maskPasswordForLogging(response).c_str());
        return rc;
    }
    m_log.Debug(kTag, "Successfully sent EULA acceptance to Tarnel");
    return kSuccess;
}
