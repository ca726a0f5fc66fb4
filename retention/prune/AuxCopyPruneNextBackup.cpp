// Whether a job belongs to its subclient's last full cycle, and forcing the
// subclient's next backup to be a full or a differential one when data of that
// cycle is gone.
#include "Db/Cursor/archIsJobInLastCycle.h"
#include "Db/Tbl/MMConfigs.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/BackupTypes.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/AppTypes.h"
#include "platform/clients/ApplicationId.h"
#include "platform/clients/Subclient.h"
#include "platform/db/DBResult.h"
#include "retention/prune/AuxCopyPruneManager.h"

using amhx::kIsolationNoTran;

namespace {

using archmgr::catalog::values::kReferenceBackupTime;
constexpr int kClearedForPrune = 8;

}  // namespace

// Answers 1 when the job is in the cycle, 0 when it is not and -1 when that could not be settled.
// After -1, appId is 0 but the other four outputs still hold whatever the caller put there, so
// test the result before using them.
int AuxCopyPruneManager::isJobInLastFullCycle(int jobId, int quadrelId, int& appId, int& backupSetId,
                                              int& appTypeId, int& backupLevel, bool& beforeLastDiff) {
    appId = 0;
    ArchIsJobInLastCycle cursor(nullptr);
    cursor.setIsolationType(kIsolationNoTran);
    cursor.setValues(jobId, quadrelId);
    const int rc = getOneRow(cursor, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        m_log.Debug("isJobInLastFullCycle", "Failed with error [%d]: %s", rc, cursor.getErrorStr(rc));
        return -1;
    }
    const ArchIsJobInLastCycle_t& row = *cursor.getDataPtr();
    // A row can arrive and still carry a failure: a negative o_isInLastCycle becomes -1 before any
    // output is copied from the row.
    if (row.o_isInLastCycle < 0) return -1;
    appId = row.o_appId;
    backupSetId = row.o_backupSetId;
    appTypeId = row.o_appTypeId;
    backupLevel = row.o_backupLevel;
    beforeLastDiff = row.o_beforeLastDiff != 0;
    return row.o_isInLastCycle != 0 ? 1 : 0;
}

// Works by removing the subclient's reference backup time through tran, where the differential
// variant sets a flag instead. Disaster recovery subclients are left untouched. The result is 0 on
// every path, so a failed look-up shows only in the log.
int AuxCopyPruneManager::forceNextBackupAsFull(int appId, int, int appTypeId, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::forceNextBackupAsFull";
    if (appTypeId == kDisasterRecoveryAppType) return 0;
    ApplicationId application(kLocalDeployment, static_cast<unsigned long>(appId));
    if (application.getApplicationId(nullptr) != 0) m_log.Debug(kTag, "Failed to lookup appId for appId [%d]", appId);
    application.removeBackupTime(kReferenceBackupTime, kClearedForPrune, tran);
    m_log.Debug(kTag, "Next backup will be a full backup for appId [%d]", appId);
    return 0;
}

int AuxCopyPruneManager::forceNextBackupAsDiff(int appId, int, int appTypeId, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::forceNextBackupAsDiff";
    if (appTypeId == kDisasterRecoveryAppType) return 0;
    Subclient subclient(static_cast<unsigned long>(appId));
    // Success and failure differ only in the line logged; the caller gets 0 either way.
    if (subclient.setForceDifferentialOnNextBackup(true, tran) != 0)
        m_log.Debug(kTag, "Failed to force diffrerntial on next backup for appId [%d]", appId);
    else
        m_log.Debug(kTag, "Next backup will be a differential backup for appId [%d]", appId);
    return 0;
}

// True needs both a stored row and a value of at least 1. A missing row, a failed read and a value
// of 0 all give false, and the order of the && keeps the value from being read unless a row was
// fetched.
bool AuxCopyPruneManager::forceDiffOnDeletingIncrDiffJobOfLastFullCycle() {
    MMConfigs setting(nullptr);
    setting.setIsolationType(kIsolationNoTran);
    setting.setWhere("name = 'MMCONFIGS_DEL_INCR_DIFF_NOT_FORCE_FULL_ON_NEXT_BACKUP'");
    return getOneRow(setting, false, -1, 0) == zk::db::DB_OK && setting.getDataPtr()->value >= 1;
}
