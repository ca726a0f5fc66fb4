/*
 * Sets the deconfigured flag with a single update under the caller's tran, matching rows by client
 * and agent type together.
 */
#include "platform/clients/App_InstallHelper.h"

#include "platform/db/DBQuery.h"

int App_InstallHelper::DeconfigApp(unsigned long clientId, unsigned long appTypeId, DBtran* tran) {
    return zk::db::execStatement(tran, "UPDATE App_UAGName SET deconfigured = 1 WHERE clientId = ? AND appTypeId = ?",
                                 {static_cast<long long>(clientId), static_cast<long long>(appTypeId)});
}
