// A client's new name in the interface columns of its data interface pairs,
// after a client rename: the interface at the client's end of each pair
// (every one, or only those equal to the old name), then the work queue hears
// of the rename on the same transaction, also for a client without pairs.
#include "Db/Tbl/archPipeline.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/policycreation/WildcardDIPWorkqueueParams.h"

namespace {

constexpr const char* kTag = "ArMgrHX::renameArchPipeLine";

// The where and set texts of one end, without and with the old name.
struct EndRename {
    const char* everyRow;
    const char* oldNameRows;
    const char* set;
};

constexpr EndRename kEnds[] = {
    {"srcClientId = %d", "srcClientId = %d AND srcInterface = '%s'", "srcInterface = '%s'"},
    {"destClientId = %d", "destClientId = %d AND destInterface = '%s'", "destInterface = '%s'"},
};

// oldName null: every interface at the client's ends.
int renameEnds(ArchiveManagerHX& hx, int clientId, const char* oldName, const char* newName, DBtran* tran) {
    int rc = zk::db::DB_OK;
    const char* errorText = "";
    for (const EndRename& end : kEnds) {
        ArchPipeline pipes(tran);
        if (oldName)
            pipes.setWhere(end.oldNameRows, clientId, oldName);
        else
            pipes.setWhere(end.everyRow, clientId);
        rc = pipes.rowUpdate(end.set, newName);
        errorText = pipes.getErrorStr(rc);
        if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
            hx.log().Debug(kTag, "Error updating archPipeline entry for clientId [%d], newCleintName [%s]: %s",
                           clientId, newName, errorText);
            return amhx::kStatusFailed;
        }
    }
    if (ArchiveManagerHX::SubmitWorkQueueRequestForDIPClientUpdate(clientId, App::WILDCARD_DIP_CLIENT_RENAMED, tran) !=
        0) {
        hx.log().Debug(kTag, "Error updating archPipeline entry for clientId [%d], newClientName [%s]: %s", clientId,
                       newName, errorText);
        return amhx::kStatusFailed;
    }
    return 0;
}

}  // namespace

int ArchiveManagerHX::renameArchPipeLine(int clientId, const char* newName, DBtran* tran) {
    if (!newName) return amhx::kStatusFailed;
    return amhx::onCallerOrOwnTran(tran, log(), kTag, "renameArchPipeLine",
                                   [&](DBtran* own) { return renameEnds(*this, clientId, nullptr, newName, own); });
}

int ArchiveManagerHX::renameArchPipeLine(int clientId, const char* oldName, const char* newName, DBtran* tran) {
    if (!oldName || !newName) return amhx::kStatusFailed;
    return amhx::onCallerOrOwnTran(tran, log(), kTag, "renameArchPipeLine",
                                   [&](DBtran* own) { return renameEnds(*this, clientId, oldName, newName, own); });
}
