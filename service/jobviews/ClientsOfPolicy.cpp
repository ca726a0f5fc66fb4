// The clients that a storage policy holds backups of, by id and name. Read
// outside any transaction.
#include <vector>

#include "Db/Proc/archClientsByPolicy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/jobviews/IdName.h"

int ArchiveManagerHX::getClientsOfBackupsByPolicy(int archGroupId, int input2, std::vector<id_name_t>& clients) {
    ArchClientsByPolicy proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(archGroupId, input2);
    const int rc = amhx::visitRows(proc, [&](const ArchClientsByPolicy_t& row) {
        clients.push_back({row.o_clientId, row.o_clientName});  // the display name is not handed on
        return true;
    });
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getClientsOfBackupsByPolicy", "%s", proc.getErrorStr(rc));
    return rc;
}
