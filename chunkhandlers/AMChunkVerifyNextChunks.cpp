// The next chunks of a data-verification reader: the catalogue picks the
// reader's rows and marks them handed out (AMChunkVerifyGetNextChunks); each
// row becomes a chunk entry of the reader, an archive file in it and its
// offset on the copy read. A chunk's hardware key goes out re-encrypted for
// the reader's media agent, never as stored. The whole call holds the job lock.
#include <map>
#include <string>

#include "Db/Proc/AMChunkVerifyGetNextChunks.h"
#include "chunkhandlers/AMChunkVerifyHandler.h"
#include "chunkhandlers/ChunkRows.h"
#include "chunkhandlers/HeldJobLock.h"
#include "chunkhandlers/ReaderHardwareKey.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

namespace {

// A chunk entry per chunk, whatever archive files it holds; an archive file's
// logical offset is its uncompressed byte count.
constexpr ChunkRowShape kVerificationChunks{false, true};

}  // namespace

// A reader look-up that fails leaves no record to hand chunks out on: the
// call fails as the procedure would. A reader it does not find keeps its bare record.
bool AMChunkVerifyHandler::getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) {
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
    AMChunkVerifyGetNextChunks procedure(nullptr);
    procedure.setValues(jobId, 0, 0, streamReaderId, 0);
    const auto keyForReader = [this, &reader](const AMChunkVerifyGetNextChunks_t& row) {
        return hardwareKeyForReader(*this, row.o_chunkHwEncKey, reader);
    };
    int fetched = 0, rc;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK)
        takeSourceChunkRow(reader, *procedure.getDataPtr(), kVerificationChunks, keyForReader);
    if (rc == zk::db::DB_NO_DATA) return true;
    log->DebugJob(tag.c_str(), jobId, "Error in stored procedure AMChunkVerifyGetNextChunks: %s",
                  procedure.getErrorStr(rc));
    return handOutFailed(kHandOutProcError, kHandOutProcMessage);
}

bool AMChunkVerifyHandler::handOutFailed(int errorCode, int messageId) {
    m_messageContainer.SetMessageID(messageId, true);
    setErrorCode(errorCode);
    return false;
}
