// The media agents that a chunk-handler job's streams use, on the source side
// and on the destination side.
#include <string>

#include "Db/Tbl/APP_Client.h"
#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/base/AMChunkHandler.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

namespace {

// ?: job, copy, copy; then the job again when the resources are asked for.
std::string mediaAgentCondition(bool destinationSide, bool whileHoldingResources) {
    // The side picks which column supplies the agent ids, but the copy filter in the next
    // statement reads SrcCopyId on both sides. A copy id of 0 makes 0 = 0 true and so switches
    // that filter off.
    const std::string column = destinationSide ? "DestMAId" : "SrcMAId";
    std::string where = "id IN (SELECT DISTINCT " + column +
                        " FROM ArchJobStreamStatus WHERE JobId = %d AND (0 = %d OR SrcCopyId = %d) AND " + column +
                        " > 0 AND (Status = 1 OR Status = 2))";
    if (whileHoldingResources) where += " AND EXISTS (SELECT * FROM MMResourceToJob WHERE JobId_l = %d)";
    return where;
}

}  // namespace

// Returns true with an empty map when no agent matches, so an empty map alone is not an error.
// Whatever the caller had in the map is dropped before the query runs.
bool AMChunkHandler::listMediaAgents(const char* operation, bool destinationSide, int jobId, int copyId,
                                     std::map<int, std::string>& mediaAgents, bool whileHoldingResources) {
    APP_Client clients(nullptr);
    mediaAgents.clear();
    clients.setIsolationType(amhx::kIsolationNoTran);
    // The last jobId has a placeholder only when the resource clause was appended.
    clients.setWhere(mediaAgentCondition(destinationSide, whileHoldingResources).c_str(), jobId, copyId, copyId,
                     jobId);
    const APP_Client_t& client = *clients.getDataPtr();
    int state = 0, rc = 0;
    while ((rc = getNextRow(clients, &state, -1, 0)) == zk::db::DB_OK) mediaAgents[client.id] = client.name;
    // The loop ends on any code but DB_OK; DB_NO_DATA is the normal end of the rows. Any other
    // code discards the agents read so far, so that a partial list cannot pass for the full one.
    if (rc == zk::db::DB_NO_DATA) return true;
    mediaAgents.clear();
    getDebugHandler()->DebugJob(logTag(operation).c_str(), jobId, "%s", clients.getErrorStr(rc));
    setDatabaseFailure();
    return false;
}
