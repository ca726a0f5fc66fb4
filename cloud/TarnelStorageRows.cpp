#include "cloud/TarnelStorageRows.h"

#include "platform/db/DBResult.h"

namespace amtarnel {

int readAllProvisionedStorage(bool forSecretRotation, std::vector<MMGetTarnelStorage_t>& rows) {
    rows.clear();
    MMGetTarnelStorage read(nullptr);
    read.setValues(0, 0, 0, 0, forSecretRotation ? 1 : 0);
    int state = 0;
    int rc = zk::db::DB_OK;
    while ((rc = getNextRow(read, &state, -1, 0)) == zk::db::DB_OK) rows.push_back(*read.getDataPtr());
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    rows.clear();
    return rc;
}

}  // namespace amtarnel
