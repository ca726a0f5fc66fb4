// Job progress and the media agents of a replication job.
#include "chunkhandlers/AMChunkReplicateHandler.h"

// The totals are left unwritten, so they hold the caller's own values after the false.
bool AMChunkReplicateHandler::getJobProgress(int, int, long long&, long long&, long long&) {
    return notBuilt("getJobProgress");
}

// The text is left unwritten as well.
bool AMChunkReplicateHandler::getJobProgress(int, int, long long&, long long&, long long&, std::string&) {
    return notBuilt("getJobProgress");
}

// The map is not cleared, so entries from an earlier look-up stay in it; only the return value
// tells that nothing was read.
bool AMChunkReplicateHandler::getSourceMediaAgentListByJob(int, int, std::map<int, std::string>&) {
    return notBuilt("getSourceMediaAgentListByJob");
}

bool AMChunkReplicateHandler::getDestinationMediaAgentListByJob(int, int, std::map<int, std::string>&) {
    return notBuilt("getDestinationMediaAgentListByJob");
}
