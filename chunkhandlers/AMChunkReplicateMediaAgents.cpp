// The media agents that a replication job's streams use, on the source side
// and on the destination side.
#include "Db/Tbl/APP_Client.h"
#include "chunkhandlers/AMChunkReplicateHandler.h"
#include "service/common/CatalogReads.h"

bool AMChunkReplicateHandler::getSourceMediaAgentListByJob(int jobId, int copyId,
                                                           std::map<int, std::string>& mediaAgents) {
    return listMediaAgents("getSourceMediaAgentListByJob", false, jobId, copyId, mediaAgents);
}

bool AMChunkReplicateHandler::getDestinationMediaAgentListByJob(int jobId, int copyId,
                                                                std::map<int, std::string>& mediaAgents) {
    return listMediaAgents("getDestinationMediaAgentListByJob", true, jobId, copyId, mediaAgents);
}

// The stream records of the job (of one source copy, or of every one for copy
// 0) that are active (status 1 or 2) and name a media agent, while the media
// manager still holds resources for the job.
bool AMChunkReplicateHandler::listMediaAgents(const char* operation, bool destinationSide, int jobId, int copyId,
                                              std::map<int, std::string>& mediaAgents) {
    APP_Client clients(nullptr);
    mediaAgents.clear();
    clients.setIsolationType(amhx::kIsolationNoTran);
    clients.setWhere(destinationSide
                         ? "id IN (SELECT DISTINCT DestMAId FROM ArchJobStreamStatus WHERE JobId = %d"
                           " AND (0 = %d OR SrcCopyId = %d) AND DestMAId > 0 AND (Status = 1 OR Status = 2))"
                           " AND EXISTS (SELECT * FROM MMResourceToJob WHERE JobId_l = %d)"
                         : "id IN (SELECT DISTINCT SrcMAId FROM ArchJobStreamStatus WHERE JobId = %d"
                           " AND (0 = %d OR SrcCopyId = %d) AND SrcMAId > 0 AND (Status = 1 OR Status = 2))"
                           " AND EXISTS (SELECT * FROM MMResourceToJob WHERE JobId_l = %d)",
                     jobId, copyId, copyId, jobId);
    const APP_Client_t& client = *clients.getDataPtr();
    int state = 0, rc = 0;
    while ((rc = getNextRow(clients, &state, -1, 0)) == 0) mediaAgents[client.id] = client.name;
    if (rc == 100) return true;
    mediaAgents.clear();
    getDebugHandler()->DebugJob(logTag(operation).c_str(), jobId, "%s", clients.getErrorStr(rc));
    setDatabaseFailure();
    return false;
}
