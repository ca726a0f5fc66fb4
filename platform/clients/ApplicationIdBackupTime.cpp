// The backup times of a subclient that the job manager builds its next backup
// level on.
#include <mutex>
#include <stdexcept>

#include "platform/clients/ApplicationId.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"

namespace {

// The primary key allows one row per subclient and time kind, which the INSERT OR REPLACE in
// removeBackupTime relies on to overwrite an earlier reset.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS APP_BackupTime (
    appId INTEGER NOT NULL,
    timeKind INTEGER NOT NULL,
    backupTime BIGINT NOT NULL DEFAULT 0,
    clearReason INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (appId, timeKind)
);
)");

// Guards the three variables below, which all objects of the class share.
std::mutex hooksLock;
std::vector<ApplicationId::BackupTimeReset> resets;
int resetFailure = 0;
bool resetThrows = false;

}  // namespace

std::vector<ApplicationId::BackupTimeReset> ApplicationId::backupTimeResets() {
    std::lock_guard<std::mutex> guard(hooksLock);
    return resets;
}

void ApplicationId::failNextBackupTimeReset(int code, bool thrown) {
    std::lock_guard<std::mutex> guard(hooksLock);
    resetFailure = code;
    resetThrows = thrown;
}

void ApplicationId::clearTestHooks() {
    // These two failures are atomics kept with the policy code, so they are cleared before the
    // lock is taken and do not need it.
    failNextLookup(0);
    failNextArchiveGroupsUpdate(0);
    std::lock_guard<std::mutex> guard(hooksLock);
    resets.clear();
    resetFailure = 0;
    resetThrows = false;
}

int ApplicationId::removeBackupTime(int timeKind, int clearReason, DBtran* tran) {
    {
        std::lock_guard<std::mutex> guard(hooksLock);
        // Recorded before the preset failure is looked at, so that calls that fail or throw are
        // listed too.
        resets.push_back({m_appId, timeKind, clearReason});
        const int failure = resetFailure;
        const bool thrown = resetThrows;
        // Both presets are cleared before they take effect, so they hit one call only; clearing
        // them after the throw would never happen.
        resetFailure = 0;
        resetThrows = false;
        // The throw takes precedence over a preset code, and the guard releases the lock as the
        // exception leaves the block.
        if (thrown) throw std::runtime_error("application manager failed to reset the backup time");
        if (failure != 0) return failure;
    }
    // Runs outside the block above, so the hooks' lock is not held during the database write.
    return zk::db::execStatement(tran,
                                 "INSERT OR REPLACE INTO APP_BackupTime (appId, timeKind, backupTime, clearReason)"
                                 " VALUES (?, ?, 0, ?)",
                                 {static_cast<long long>(m_appId), timeKind, clearReason});
}
