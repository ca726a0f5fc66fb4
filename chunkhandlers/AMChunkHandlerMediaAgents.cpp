// The media agents that a chunk-handler job's streams use, on the source side
// and on the destination side.
#include "Db/Tbl/APP_Client.h"
#include "chunkhandlers/AMChunkHandler.h"
#include "platform/log/EvDebug.h"
#include "service/common/CatalogReads.h"

// Replaces the map with id and name of the media agents on one side of the job's active streams.
// The copy filter compares SrcCopyId on both sides: copy 5 on the destination side gives the media
// agents that streams out of source copy 5 write to.
bool AMChunkHandler::listMediaAgents(const char* operation, bool destinationSide, int jobId, int copyId,
                                     std::map<int, std::string>& mediaAgents) {
    APP_Client clients(nullptr);
    mediaAgents.clear();
    clients.setIsolationType(amhx::kIsolationNoTran);
    // The two texts differ only in the column, so one argument list serves both. The copy id goes
    // in twice: with copy 0 the test 0 = 0 holds and lets every source copy through.
    clients.setWhere(destinationSide
                         ? "id IN (SELECT DISTINCT DestMAId FROM ArchJobStreamStatus WHERE JobId = %d"
                           " AND (0 = %d OR SrcCopyId = %d) AND DestMAId > 0 AND (Status = 1 OR Status = 2))"
                           " AND EXISTS (SELECT * FROM MMResourceToJob WHERE JobId_l = %d)"
                         : "id IN (SELECT DISTINCT SrcMAId FROM ArchJobStreamStatus WHERE JobId = %d"
                           " AND (0 = %d OR SrcCopyId = %d) AND SrcMAId > 0 AND (Status = 1 OR Status = 2))"
                           " AND EXISTS (SELECT * FROM MMResourceToJob WHERE JobId_l = %d)",
                     jobId, copyId, copyId, jobId);
    // Bound once, before the loop: each fetched row is read through this same reference.
    const APP_Client_t& client = *clients.getDataPtr();
    int state = 0, rc = 0;
    while ((rc = getNextRow(clients, &state, -1, 0)) == 0) mediaAgents[client.id] = client.name;
    // 100 is the end of the rows, so a job without active streams succeeds with an empty map.
    // After an error the rows read so far are dropped.
    if (rc == 100) return true;
    mediaAgents.clear();
    getDebugHandler()->DebugJob(logTag(operation).c_str(), jobId, "%s", clients.getErrorStr(rc));
    setDatabaseFailure();
    return false;
}
