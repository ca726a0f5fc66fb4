// The next chunks of a synthetic-full reader: the catalogue picks the
// reader's work rows and marks them handed out (AMChunkSynFullGetNextChunks);
// each row becomes an entry per archive file and chunk, with the archive file
// and where it continues on the destination. Column 30 carries the
// subclient's name, handed on as it is. The whole call holds the job lock.
#include <map>
#include <string>

#include "Db/Proc/AMChunkSynFullGetNextChunks.h"
#include "chunkhandlers/AMChunkSFHandler.h"
#include "chunkhandlers/ChunkRows.h"
#include "chunkhandlers/HeldJobLock.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

namespace {

// A chunk entry per archive file in it; logical offsets as the rows give them.
constexpr ChunkRowShape kSyntheticFullChunks{true, false};

std::string subclientName(const AMChunkSynFullGetNextChunks_t& row) { return row.o_subClientName; }

}  // namespace

// A reader look-up that fails leaves no record to hand chunks out on (no
// source, no destinations): the call fails as the procedure would. A reader
// it does not find keeps its bare record.
bool AMChunkSFHandler::getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) {
    if (streamReaderId == 0) return false;
    const std::string tag = logTag("getNextChunks");
    EvDebug* log = getDebugHandler();
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) {
        log->DebugJob(tag.c_str(), jobId, "Error in requesting lock on current job");
        return handOutFailed(kHandOutLockError, kHandOutLockMessage);
    }
    std::map<int, AMStreamReaderInfo> readers;
    if (!getStreamReaderInfo(jobId, 0, 0, streamReaderId, 0, false, readers))
        return handOutFailed(kHandOutProcError, kHandOutProcMessage);
    reader = readers[streamReaderId];
    reader.chunks.clear();
    AMChunkSynFullGetNextChunks procedure(nullptr);
    procedure.setValues(jobId, 0, 0, streamReaderId, 0);
    int fetched = 0, rc;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK)
        takeSourceChunkRow(reader, *procedure.getDataPtr(), kSyntheticFullChunks, subclientName);
    if (rc == zk::db::DB_NO_DATA) return true;
    log->DebugJob(tag.c_str(), jobId, "Error in stored procedure AMChunkSynFullGetNextChunks: %s",
                  procedure.getErrorStr(rc));
    return handOutFailed(kHandOutProcError, kHandOutProcMessage);
}

bool AMChunkSFHandler::handOutFailed(int errorCode, int messageId) {
    m_messageContainer.SetMessageID(messageId, true);
    setErrorCode(errorCode);
    return false;
}
