// After a promotion that left jobs behind on the old primary copy, subclients
// whose latest full cycle the new primary does not hold wholly start a new
// cycle: their next backup is made a full.
#include "Db/Cursor/archAppNoLastCycle.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/BackupTypes.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/ApplicationId.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "service/policyupdates/PrimaryCopyPromotionSteps.h"

namespace amhx::policyupdates {
namespace {
using archmgr::catalog::values::kReferenceBackupTime;
constexpr int kClearedForPromotion = 7;
}  // namespace

int forceFullsAfterPromotion(EvDebug& log, int archGroupId, int newCopyId, DBtran* tran) {
    ArchAppNoLastCycle apps(nullptr);
    apps.setIsolationType(kIsolationNoTran);
    apps.setValues(archGroupId, newCopyId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(apps, &state, -1, 0)) == zk::db::DB_OK) {
        const int appId = apps.getDataPtr()->appId;
        try {
            ApplicationId app(kLocalDeployment, static_cast<unsigned long>(appId));
            if (app.getApplicationId(tran) != 0) {
                log.Debug(kPromotionLogTag, "Failed to lookup appId [%d] and failed to reset reference time", appId);
                continue;
            }
            app.removeBackupTime(kReferenceBackupTime, kClearedForPromotion, tran);
            log.Debug(kPromotionLogTag, "Next backup will be a full backup for app [%d]", appId);
        } catch (...) {
            log.Debug(kPromotionLogTag, "Failed to reset reference time for appId [%d]:  Caught an AppMgr exception.",
                      appId);
            apps.closeCursor();
            return kStatusFailed;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log.Debug(kPromotionLogTag, "Failed to reset reference time. %s", apps.getErrorStr(rc));
    return kStatusFailed;
}

}  // namespace amhx::policyupdates
