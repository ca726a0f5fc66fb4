// The media agent's default subclient of application type 106 takes the
// policy of its new library as its data and log policy, unless it has one.
#include "Db/Tbl/APP_Application.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "service/policycreation/LibraryPolicyCreation.h"

namespace amhx::policycreation {

namespace {
// The tag is the name of the exported creation call, so these lines are logged under that call and
// not under this function's own name.
constexpr const char* kTag = "zkaCreateArchGroup";
constexpr int kAppType = 106;
}  // namespace

// Works in two steps: a select picks at most one subclient, then an update addresses that row by
// its id and writes the same policy into both columns. Finding no row returns 0, so a client
// without such a subclient, or with a policy already set, does not fail the caller.
int associateMediaAgentSubclient(EvDebug& log, const std::string& mediaAgentName, int64_t archGroupId,
                                 DBtran* tran) {
    APP_Application subclients(tran);
    amhx::readOutsideTran(subclients, tran);
    // With the limit of one row, the ordering makes the choice repeatable: of several matches the
    // lowest id wins.
    subclients.setOrderBy("id asc");
    subclients.setTop(1);
    // The name is bound, never printed into the statement.
    subclients.setWhere("clientId = (select id from APP_Client where name = '%s') and appTypeId = %d and "
                        "subclientName = 'default' and dataArchGrpId <= 1 and logArchGrpId <= 1",
                        mediaAgentName.c_str(), kAppType);
    int rc = getOneRow(subclients, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) return 0;
    if (rc != zk::db::DB_OK) {
        log.Error(kTag, "Failed to find visual server default subclient for media agent [%s] with error [%d] %s",
                  mediaAgentName.c_str(), rc, subclients.getErrorStr(rc));
        return rc;
    }
    const int subclientId = subclients.getDataPtr()->id;
    APP_Application subclient(tran);
    subclient.setWhere("id = %d", subclientId);
    rc = subclient.rowUpdate("dataArchGrpId = %d, logArchGrpId = %d", static_cast<int>(archGroupId),
                             static_cast<int>(archGroupId));
    if (rc != zk::db::DB_OK)
        log.Error(kTag,
                  "Failed to associate sp [%lu] for visual server default subclient [%d] for media agent [%s] with "
                  "error [%d] %s",
                  static_cast<unsigned long>(archGroupId), subclientId, mediaAgentName.c_str(), rc,
                  subclient.getErrorStr(rc));
    return rc;
}

}  // namespace amhx::policycreation
