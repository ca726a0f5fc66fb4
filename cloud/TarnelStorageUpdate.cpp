#include "cloud/TarnelStorageUpdate.h"

#include "Db/Proc/MMUpdateTarnelStorage.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "platform/db/DBResult.h"

namespace amhx::cloud {

int runStorageUpdate(DBtran* tran, const std::string& deviceUsageXml, const std::string& credentialsXml,
                     int usageUpdate, int usageArgument) {
    amhx::CallerOrOwnTran writeTran(tran);
    if (int rc = writeTran.start(); rc != zk::db::DB_OK) return rc;
    MMUpdateTarnelStorage update(writeTran.get());
    update.setValues(deviceUsageXml.c_str(), credentialsXml.c_str(), usageUpdate, usageArgument);
    int state = 0;
    const int rc = getNextRow(update, &state, -1, 0);
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) return rc;  // an own transaction is rolled back as it goes
    return writeTran.commit();
}

}  // namespace amhx::cloud
