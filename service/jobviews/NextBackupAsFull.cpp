// Making the next backup of subclients a full backup: of every subclient of a
// policy, or of the subclients of a list. Each platform call stands by
// itself, so the subclients handled before a failure stay changed; a
// subclient in turbo mode keeps its backups as they are.

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "service/jobviews/FullBackupSubclients.h"

using amhx::kStatusFailed;

namespace {

using namespace amhx::jobviews;

constexpr int kClearedForForcedFull = 6;

enum class Outcome { Forced, Turbo, NotFound };

// Resets the subclient's reference time and, for a snapshot subclient of a
// type that needs it, sets the convert mark. Throws what the platform throws.
Outcome forceFull(EvDebug& log, int appId) {
    ApplicationId app(kLocalDeployment, static_cast<unsigned long>(appId));
    if (!lookUpSubclient(log, app, appId)) return Outcome::NotFound;
    SubclientConf* conf = app.getSubclient();
    bool turbo = false;
    if (conf->isSubClientTurbo(turbo, nullptr) == 0 && turbo) return Outcome::Turbo;
    app.removeBackupTime(kReferenceBackupTime, kClearedForForcedFull, nullptr);
    bool snapshots = false;
    if (needsConvertMark(app) && conf->isSnapBackupEnabled(snapshots, nullptr) == 0 && snapshots)
        conf->setConvertNextJobToFull(true, kClearedForForcedFull, nullptr);
    log.debug("Next backup will be a full backup for app [%d]", appId);
    return Outcome::Forced;
}

}  // namespace

int ArchiveManagerHX::forceNextBackupAsFullByArchGroup(unsigned long archGroupId) {
    constexpr const char* kTag = "forceNextBackupAsFullByArchGroup";
    if (archGroupId <= 1) return 0;
    APP_Application subclients(nullptr);
    selectPolicySubclients(subclients, archGroupId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(subclients, &state, -1, 0)) == zk::db::DB_OK) {
        const int appId = subclients.getDataPtr()->id;
        try {
            if (forceFull(log(), appId) == Outcome::Turbo)
                log().DebugLvl(kTag, kDebugDetail, "Not forcing full for subclient [%d] as it is in turbo mode.",
                               appId);
        } catch (...) {
            log().debug("Failed to reset reference time for appId [%d]:  Caught an AppMgr exception.", appId);
            subclients.closeCursor();
            return kStatusFailed;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().debug("Failed to make next backup be a full backup for app [%d]. %s", subclients.getDataPtr()->id,
                subclients.getErrorStr(rc));
    return rc;
}

int ArchiveManagerHX::forceNextBackupAsFullForSCList(std::vector<unsigned long> subclientIds) {
    constexpr const char* kTag = "forceNextBackupAsFullForSCList";
    for (const unsigned long id : subclientIds) {
        APP_Application subclient(nullptr);
        subclient.setIsolationType(amhx::kIsolationNoTran);
        subclient.setWhere("id = %lld", amhx::idValue(id));
        if (const int rc = getOneRow(subclient, false, -1, 0); rc != zk::db::DB_OK) {
            log().debug("Failed to make next backup be a full backup for app [%lu]. %s", id, subclient.getErrorStr(rc));
            return rc;
        }
        const int appId = subclient.getDataPtr()->id;
        try {
            if (forceFull(log(), appId) == Outcome::Turbo)
                log().DebugLvl(kTag, kDebugDetail, "Not forcing full for subclient [%d] as it is in turbo mode .",
                               appId);
        } catch (...) {
            log().debug("Failed to reset reference time for appId [%d]:  Caught an AppMgr exception.", appId);
            return kStatusFailed;
        }
    }
    return 0;
}
