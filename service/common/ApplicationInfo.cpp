// Ids and names of a subclient, with its default-subclient flag for the
// application types that have one.
#include <memory>

#include "Db/Proc/ArchGetApplicationInfo.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/clients/Subclient.h"
#include "platform/db/DBResult.h"
#include "service/common/CommonMsgs.h"

namespace {
// Looks up one subclient through a catalogue procedure, copies the row into the caller's structure
// and, for four application types, asks Subclient whether it is the default one. The result is 0
// or -1, and each failure is logged here.
constexpr const char* kTag = "ArMgrHX::getApplicationString()";

bool hasDefaultSubclient(long long appType) { return appType == 4 || appType == 16 || appType == 70 || appType == 81; }

// appId is the caller's own number; the other fields come from the row.
void fill(AMHX_ApplicationInfo& info, const ArchGetApplicationInfo_t& row, unsigned long appId) {
    info.clientId = row.o_clientId;
    info.appType = row.o_appType;
    info.backupSetId = row.o_backupSetId;
    info.instanceId = row.o_instanceId;
    info.appId = static_cast<int64_t>(appId);
    info.clientName = row.o_clientName;
    info.agentName = row.o_agentName;
    info.instanceName = row.o_instanceName;
    info.backupSetName = row.o_backupSetName;
    info.subclientName = row.o_subClientName;
}
}  // namespace

int ArchiveManagerHX::getApplicationInfo(unsigned long appId, AMHX_ApplicationInfo* info) {
    if (!info) {
        log().Debug("ArMgrHX::getApplicationInfo", "NULL return structure pointer in ArMgrHX::getApplicationInfo()");
        return -1;
    }
    ArchGetApplicationInfo application(nullptr);
    const auto app = amhx::column32(appId);
    // Preset so that an id which does not fit takes the error path below without a query.
    // 4294967301, for instance, is not cut down to 5.
    int rc = zk::db::DB_NO_DATA;  // an id too wide for its column names no subclient
    if (app) {
        application.setValues(*app);
        rc = getOneRow(application, false, -1, 0);
    }
    if (rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX::getApplicationInfo", "%s - Error retrieving application record of appNum [%ld]: %s", kTag,
                    static_cast<long>(appId), application.getErrorStr(rc));
        return -1;
    }
    fill(*info, *application.getDataPtr(), appId);
    // For other types the call succeeds here and leaves isDefaultSubclient as the caller passed
    // it.
    if (!hasDefaultSubclient(info->appType)) return 0;
    std::unique_ptr<Subclient> subclient = std::make_unique<Subclient>(appId);
    // The return value tells only whether the check worked; the answer itself arrives in the first
    // argument. On failure the ids and names are already filled in although -1 is returned.
    if (subclient->isDefaultSubclient(info->isDefaultSubclient, nullptr) != 0) {
        log().Debug("ArMgrHX::getApplicationInfo",
                    "%s - Failed to verify if it is the default subclient for app [%ld].", kTag,
                    static_cast<long>(appId));
        return -1;
    }
    return 0;
}
