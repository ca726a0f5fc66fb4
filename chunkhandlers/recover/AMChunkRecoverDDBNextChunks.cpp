// The next volume range of a dedup-database recovery reader: the catalogue
// picks the reader's range and assigns its chunks (AMChunkRecoverDDBGetNextChunks);
// each row is one chunk of a range, and the reader's volumes are keyed by
// (volume, lowest chunk), so one volume read in two ranges gives two entries.
// A recovery reader gets its source reservation and its volumes only: no
// keys, passwords or archive files. The whole call holds the job lock.
#include <map>
#include <string>

#include "Db/Proc/AMChunkRecoverDDBGetNextChunks.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/HeldJobLock.h"
#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

using amhx::chunkhandlers::kHandOutLockError;
using amhx::chunkhandlers::kHandOutLockMessage;
using amhx::chunkhandlers::kHandOutProcError;
using amhx::chunkhandlers::kHandOutProcMessage;

namespace {

// One row into the reader's volumes: a range keeps the values of its first
// row, a chunk those of its first row; a row without a volume adds nothing.
void takeVolumeRow(AMStreamReaderInfo& reader, const AMChunkRecoverDDBGetNextChunks_t& row) {
    if (row.o_volumeId == 0) return;
    const AMStreamReaderInfo::VolumeKey key{static_cast<uint32_t>(row.o_volumeId),
                                            static_cast<uint64_t>(row.o_minChunkId)};
    AMVolumeInfo& volume = reader.volumes[key];
    if (volume.volumeId == 0) {
        volume.volumeId = row.o_volumeId;
        volume.minChunkId = row.o_minChunkId;
        volume.maxChunkId = row.o_maxChunkId;
        volume.curChunkId = row.o_curChunkId;
        volume.chunkQuadrelId = row.o_chunkQuadrelId;
        volume.mountPathId = row.o_mountPathId;
        volume.cacheMountPathId = row.o_cacheMountPathId;
        volume.spareInt = 0;
        volume.volBlockSize = row.o_volBlockSize;
    }
    AMChunkInfo& chunk = volume.chunks[static_cast<uint64_t>(row.o_chunkId)];
    if (chunk.chunkId != 0) return;
    chunk.chunkId = row.o_chunkId;
    chunk.chunkQuadrelId = row.o_chunkQuadrelId;
    chunk.physicalSize = row.o_physicalSize;
    chunk.logicalSize = row.o_logicalSize;
    chunk.applicationSize = row.o_applicationSize;
}

}  // namespace

// A reader look-up that fails leaves no record to hand volumes out on: the
// call fails as the procedure would, with the lock released. A reader it
// does not find keeps its bare record.
bool AMChunkRecoverDDBHandler::getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) {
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
    reader.volumes.clear();
    AMChunkRecoverDDBGetNextChunks procedure(nullptr);
    procedure.setValues(jobId, streamReaderId);
    int fetched = 0, rc;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK)
        takeVolumeRow(reader, *procedure.getDataPtr());
    if (rc == zk::db::DB_NO_DATA) return true;
    log->DebugJob(tag.c_str(), jobId, "Error in stored procedure AMChunkRecoverDDBHandler: %s",
                  procedure.getErrorStr(rc));
    return handOutFailed(kHandOutProcError, kHandOutProcMessage);
}
