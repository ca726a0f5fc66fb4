#include "cloud/TarnelStorageRows.h"

#include "cloud/AMTarnel.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"

namespace amhx::cloud {

namespace {

// 0 (also when there is none), or the read's error code with rows cleared.
int readAllProvisionedStorage(bool forSecretRotation, std::vector<MMGetTarnelStorage_t>& rows) {
    rows.clear();
    MMGetTarnelStorage read(nullptr);
    read.setValues(0, 0, 0, 0, forSecretRotation ? 1 : 0);
    int state = 0;
    int rc = zk::db::DB_OK;
    while ((rc = getNextRow(read, &state, -1, 0)) == zk::db::DB_OK) rows.push_back(*read.getDataPtr());
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    rows.clear();
    return rc;
}

}  // namespace

int provisionedStorageToReport(AMTarnel& client, EvDebug& log, const char* tag, bool forSecretRotation,
                               std::vector<MMGetTarnelStorage_t>& rows) {
    if (int rc = readAllProvisionedStorage(forSecretRotation, rows); rc != zk::db::DB_OK) {
        log.Debug(tag, "Error: Failed to get Tarnel storage info. ErrorCode[%d]", rc);
        return AMTarnel::kFailed;
    }
    if (rows.empty()) {
        log.DebugLvl(tag, kDebugDetail, "Info: No Tarnel Storage found");
        return AMTarnel::kSuccess;
    }
    if (int rc = client.initialize(); rc != AMTarnel::kSuccess) {
        log.Debug(tag, "Error: Failed to initialize Tarnel context. ErrorCode[%d]", rc);
        return rc;
    }
    return AMTarnel::kSuccess;
}

}  // namespace amhx::cloud
