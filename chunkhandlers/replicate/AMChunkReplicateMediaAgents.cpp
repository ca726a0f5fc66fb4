// The media agents that a replication job's streams use, on the source side
// and on the destination side.
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::getSourceMediaAgentListByJob(int jobId, int copyId,
                                                           std::map<int, std::string>& mediaAgents) {
    return listMediaAgents("getSourceMediaAgentListByJob", false, jobId, copyId, mediaAgents);
}

bool AMChunkReplicateHandler::getDestinationMediaAgentListByJob(int jobId, int copyId,
                                                                std::map<int, std::string>& mediaAgents) {
    return listMediaAgents("getDestinationMediaAgentListByJob", true, jobId, copyId, mediaAgents);
}
