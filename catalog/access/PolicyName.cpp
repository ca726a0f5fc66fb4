/*
 * Looks up one policy row by id and hands back its name, reporting only real read failures as
 * errors.
 */
#include "catalog/access/PolicyName.h"

#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

namespace amhx {

int policyNameById(EvDebug& log, int archGroupId, std::string& name, DBtran* tran) {
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    policy.setWhere("id = %d", archGroupId);
    const int rc = getOneRow(policy, false, -1, 0);
    // A missing policy is not a failure: it passes this test and gives an empty name with result
    // 0.
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log.Debug("ArMgrHX::getArchGroupNameById", "Error in ArMgrHX::getArchGroupNameById(): %s",
                  policy.getErrorStr(rc));
        return -1;
    }
    name = rc == zk::db::DB_OK ? policy.getDataPtr()->name : "";
    return 0;
}

}  // namespace amhx
