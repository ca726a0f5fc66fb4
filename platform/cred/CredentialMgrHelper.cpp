/*
 * Reads one credential record by its id and copies its columns into the caller's fields, passing
 * the stored password on without deciphering it.
 */
#include "platform/cred/CredentialMgrHelper.h"

#include "platform/db/DBQuery.h"
#include "platform/log/EvDebug.h"

namespace {
// The column order is fixed by the indexes row[0] to row[4] below; change both together.
constexpr const char* kRecordSql =
    "SELECT userName, password, additionalInfo, recordType, flags FROM APP_CredentialRecord WHERE id = ?";
}  // namespace

int CredentialMgrHelper::getCredentialsFromAssocIdForEntity(int entityKind, int assocId,
                                                             CredentialRecordFields& fields, DBtran* tran) {
    if (entityKind != 0) return 100;
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(tran, kRecordSql, {static_cast<long long>(assocId)}, row, &error);
    if (rc != 0) {
        // 100 means no such record, an ordinary answer that is returned without a log line.
        if (rc != 100) EvDebug().Debug("CredentialMgrHelper", "Credential [%d] not read: [%d] [%s]", assocId, rc,
                                       error.c_str());
        return rc;
    }
    // Reached only with a row read, so on failure the caller's fields stay unchanged.
    fields.userName = zk::db::asText(row[0]);
    fields.password = zk::db::asText(row[1]);
    fields.additionalInfo = zk::db::asText(row[2]);
    fields.recordType = static_cast<int>(zk::db::asInt64(row[3]));
    fields.flags = static_cast<int>(zk::db::asInt64(row[4]));
    return 0;
}
