/*
 * Looks up the clients that the job's active stream records name as source, collecting them by id.
 */
#include "chunkhandlers/SourceMediaAgents.h"

#include "Db/Tbl/APP_Client.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "service/common/CatalogReads.h"

bool readSourceMediaAgents(int jobId, int copyId, std::map<int, std::string>& mediaAgents, std::string& errorText) {
    mediaAgents.clear();
    APP_Client clients(nullptr);
    clients.setIsolationType(amhx::kIsolationNoTran);
    // The copy id is bound twice: with 0 the first test holds for each row and lifts the copy
    // filter, with 5 only rows of copy 5 match.
    clients.setWhere("id IN (SELECT DISTINCT SrcMAId FROM ArchJobStreamStatus WHERE JobId = %d"
                     " AND (0 = %d OR SrcCopyId = %d) AND SrcMAId > 0 AND (Status = 1 OR Status = 2))",
                     jobId, copyId, copyId);
    const APP_Client_t& client = *clients.getDataPtr();
    int state = 0, rc = 0;
    while ((rc = getNextRow(clients, &state, -1, 0)) == zk::db::DB_OK) mediaAgents[client.id] = client.name;
    // Running out of rows is the normal end, so a job without active readers gives true and an
    // empty map; another code drops the rows gathered so far.
    if (rc == zk::db::DB_NO_DATA) return true;
    mediaAgents.clear();
    errorText = clients.getErrorStr(rc);
    return false;
}
