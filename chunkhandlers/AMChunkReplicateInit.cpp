/*
 * Answers the set-up, repopulation and latest-job selection with false through notBuilt, which
 * logs and sets the database error code.
 */
#include "chunkhandlers/AMChunkReplicateHandler.h"

bool AMChunkReplicateHandler::initialize(int, int, int, ZKOpType, bool) { return notBuilt("initialize"); }

bool AMChunkReplicateHandler::repopulate(bool, bool) { return notBuilt("repopulate"); }

bool AMChunkReplicateHandler::selectLatestJobs(CopyList&) { return notBuilt("selectLatestJobs"); }
