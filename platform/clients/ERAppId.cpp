/*
 * Reads and sets the data policy of the disaster-recovery subclient, found by application type and
 * not by id. If several rows have that type, reading takes the one with the lowest id, while
 * setting changes them all.
 */
#include "platform/clients/ERAppId.h"

#include "platform/clients/AppTypes.h"
#include "platform/db/DBQuery.h"

namespace {
}

int ERAppId::getERArchiveGroup(unsigned long& policyId, void*) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(
        nullptr, "SELECT dataArchGrpID FROM APP_Application WHERE appTypeId = ? ORDER BY id LIMIT 1",
        {kDisasterRecoveryAppType}, row);
    if (rc == 0) policyId = static_cast<unsigned long>(zk::db::asInt64(row[0]));
    return rc;
}

int ERAppId::setERArchiveGroup(unsigned long policyId, void*) {
    return zk::db::execStatement(nullptr, "UPDATE APP_Application SET dataArchGrpID = ? WHERE appTypeId = ?",
                                 {static_cast<long long>(policyId), kDisasterRecoveryAppType});
}
