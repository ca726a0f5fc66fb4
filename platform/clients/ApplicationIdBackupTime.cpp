// The backup times of a subclient that the job manager builds its next backup
// level on.
#include "platform/clients/ApplicationId.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"

namespace {

const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS APP_BackupTime (
    appId INTEGER NOT NULL,
    timeKind INTEGER NOT NULL,
    backupTime BIGINT NOT NULL DEFAULT 0,
    clearReason INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (appId, timeKind)
);
)");

}  // namespace

int ApplicationId::removeBackupTime(int timeKind, int clearReason, DBtran* tran) {
    return zk::db::execStatement(tran,
                                 "INSERT OR REPLACE INTO APP_BackupTime (appId, timeKind, backupTime, clearReason)"
                                 " VALUES (?, ?, 0, ?)",
                                 {static_cast<long long>(m_appId), timeKind, clearReason});
}
