/*
 * Prepares the policy query that the callers' fetch loops then run, and answers their two
 * questions about each subclient: whether it can be looked up, then whether its type needs the
 * convert mark.
 */
#include "service/jobviews/FullBackupSubclients.h"

#include <algorithm>
#include <array>

#include "catalog/access/CatalogReads.h"
#include "platform/log/EvDebug.h"

namespace amhx::jobviews {

namespace {

// Application types whose snapshot backups follow the convert mark rather
// than the reference time alone.
constexpr std::array<unsigned long, 20> kConvertMarkTypes = {1,  11, 12, 13, 17, 18, 19, 20, 21, 29,
                                                             33, 34, 36, 38, 42, 43, 63, 64, 74, 91};

}  // namespace

void selectPolicySubclients(APP_Application& subclients, unsigned long archGroupId) {
    subclients.setIsolationType(kIsolationNoTran);
    // One OR condition gives a subclient a single row even when both its policies match, so it is
    // handled once.
    subclients.setWhere("dataArchGrpID = %lld OR logArchGrpID = %lld", idValue(archGroupId), idValue(archGroupId));
}

bool lookUpSubclient(EvDebug& log, ApplicationId& app, int appId) {
    if (app.getApplicationId(nullptr) == 0) return true;
    log.debug("Failed to lookup appId [%d] and failed to reset reference time", appId);
    return false;
}

bool needsConvertMark(ApplicationId& app) {
    // 0 is not in the list, so a type left unset answers false.
    unsigned long appType = 0;
    app.getAppType(appType, nullptr);
    return std::ranges::find(kConvertMarkTypes, appType) != kConvertMarkTypes.end();
}

}  // namespace amhx::jobviews
