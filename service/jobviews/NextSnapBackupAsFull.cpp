// Making the next snapshot backup of every snapshot subclient of a policy a
// full backup, after the policy lost its default snapshot copy. Turbo mode
// does not hold it back, and a subclient that fails is passed over: the
// others are still made full.
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "service/jobviews/FullBackupSubclients.h"

namespace {

using namespace amhx::jobviews;

constexpr int kClearedForSnapFull = 7;

void forceSnapFull(EvDebug& log, int appId) {
    std::string name;
    try {
        ApplicationId app(kLocalDeployment, static_cast<unsigned long>(appId));
        if (!lookUpSubclient(log, app, appId)) return;
        SubclientConf* conf = app.getSubclient();
        if (conf->getSubclientName(name, nullptr) != 0) log.debug("Failed to get subclient name for id [%d]", appId);
        bool snapshots = false;
        if (conf->isSnapBackupEnabled(snapshots, nullptr) != 0 || !snapshots) return;
        app.removeBackupTime(kReferenceBackupTime, kClearedForSnapFull, nullptr);
        if (needsConvertMark(app)) conf->setConvertNextJobToFull(true, kClearedForSnapFull, nullptr);
        log.debug("Next Snap backup will be a full backup for subclient [%d/%s]", appId, name.c_str());
    } catch (...) {
        log.debug("Failed to reset reference time for appId [%d/%s]:  Caught an AppMgr exception.", appId,
                  name.c_str());
    }
}

}  // namespace

int ArchiveManagerHX::forceNextSnapBackupAsFullByArchGroup(unsigned long archGroupId) {
    if (archGroupId <= 1) return 0;
    APP_Application subclients(nullptr);
    selectPolicySubclients(subclients, archGroupId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(subclients, &state, -1, 0)) == zk::db::DB_OK)
        forceSnapFull(log(), subclients.getDataPtr()->id);
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().debug(
        "Failed to fetch associated subclients to make next Snap backup be a full backup for archGroupId [%lu]. %s",
        archGroupId, subclients.getErrorStr(rc));
    return rc;
}
