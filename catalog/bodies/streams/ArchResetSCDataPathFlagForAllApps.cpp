// Body of the cursor archResetSCDataPathFlagForAllApps: every subclient of a
// policy (its data or log policy) uses the copies' data paths again.
//
// Input: archGroupId. Output: one row, Dummy 0. A subclient whose current
// "Full Failover to SP dataPaths" is not '0' has that row closed (modified set
// to now) and gets a new current row with the value 0; one whose value is '0'
// already is left alone.
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kProperty = "Full Failover to SP dataPaths";

// ?1 the policy, ?2 the property name, ?3 now.
constexpr const char* kCloseSql =
    "UPDATE APP_SubClientProp SET modified = ?3 WHERE attrName = ?2 AND modified = 0 AND componentNameId IN ("
    "SELECT a.id FROM APP_Application a WHERE (a.dataArchGrpID = ?1 OR a.logArchGrpID = ?1) AND NOT EXISTS ("
    "SELECT 1 FROM APP_SubClientProp z WHERE z.componentNameId = a.id AND z.attrName = ?2 AND z.modified = 0"
    " AND z.attrVal = '0'))";
// After the close, the subclients to reset are those without a current row.
constexpr const char* kInsertSql =
    "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified, qdpId)"
    " SELECT a.id, ?2, 2, '0', ?3, 0, 0 FROM APP_Application a WHERE (a.dataArchGrpID = ?1 OR a.logArchGrpID = ?1)"
    " AND NOT EXISTS (SELECT 1 FROM APP_SubClientProp c WHERE c.componentNameId = a.id AND c.attrName = ?2"
    " AND c.modified = 0)";

int archResetSCDataPathFlagForAllAppsBody(ProcCall& call) {
    const DBRowValues params{call.input(0), std::string(kProperty),
                             DBValue(static_cast<long long>(zk::seams::nowSeconds()))};
    if (int rc = call.exec(kCloseSql, params); rc != DB_OK) return rc;
    if (int rc = call.exec(kInsertSql, params); rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archResetSCDataPathFlagForAllApps", &archResetSCDataPathFlagForAllAppsBody,
                              {kCloseSql, kInsertSql});

}  // namespace
}  // namespace archmgr::catalog
