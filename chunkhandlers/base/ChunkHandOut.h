#pragma once
// The hand-out of a reader's next chunks by the handlers whose readers read
// one copy (verification, synthetic full): under the job lock, the reader's
// record from the handler's look-up, then the rows of its next-chunks
// procedure into its chunk map. A look-up that fails leaves no record to hand
// chunks out on (no source, no destinations): the call fails as the procedure
// would. A reader the look-up does not find keeps its bare record.
#include <map>
#include <string>

#include "chunkhandlers/base/AMChunkHandler.h"
#include "chunkhandlers/base/ChunkRows.h"
#include "chunkhandlers/base/HeldJobLock.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

// lookUp(jobId, readerId, readers) fills readers as the handler's
// getStreamReaderInfo does; chunkText(row) gives a chunk's text of column 30.
template <class Procedure, class LookUp, class ChunkText>
bool AMChunkHandler::handOutChunksWith(int jobId, int streamReaderId, AMStreamReaderInfo& reader,
                                       const char* procedureName, const ChunkRowShape& shape,
                                       const HandOutFailures& failures, LookUp&& lookUp, ChunkText&& chunkText) {
    if (streamReaderId == 0) return false;
    const std::string tag = logTag("getNextChunks");
    EvDebug* log = getDebugHandler();
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) {
        log->DebugJob(tag.c_str(), jobId, "Error in requesting lock on current job");
        return handOutFailed(failures.lockError, failures.lockMessage);
    }
    std::map<int, AMStreamReaderInfo> readers;
    if (!lookUp(jobId, streamReaderId, readers)) return handOutFailed(failures.procedureError, failures.procedureMessage);
    reader = readers[streamReaderId];
    reader.chunks.clear();
    Procedure procedure(nullptr);
    procedure.setValues(jobId, 0, 0, streamReaderId, 0);
    int fetched = 0, rc;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK)
        takeSourceChunkRow(reader, *procedure.getDataPtr(), shape, chunkText);
    if (rc == zk::db::DB_NO_DATA) return true;
    log->DebugJob(tag.c_str(), jobId, "Error in stored procedure %s: %s", procedureName, procedure.getErrorStr(rc));
    return handOutFailed(failures.procedureError, failures.procedureMessage);
}
