/*
 * Inserts the agent row for a client and type; the other columns take their table defaults, and a
 * pair already registered is refused by the table's UNIQUE constraint.
 */
#include "platform/clients/ZKSimDb.h"

#include "platform/clients/ZKApplicationType.h"
#include "platform/db/DBQuery.h"

int ZKSimDb::createRowInUAGNameTbl(ZKApplicationType& type, bool& written, DBtran* tran) {
    const int rc = zk::db::execStatement(tran, "INSERT INTO App_UAGName (clientId, appTypeId) VALUES (?, ?)",
                                         {static_cast<long long>(type.clientId()),
                                          static_cast<long long>(type.appTypeId())});
    written = rc == 0;
    return rc;
}
