// The next chunks of a stream reader, with the data keys its destination
// copies need. The catalogue picks the reader's rows and marks them handed
// out (AMChunkReplicateGetNextChunks); each row becomes a chunk entry of the
// reader, an archive file in it and an offset per destination copy. Keys are
// stored or re-wrapped in transactions of their own while the rows are read:
// the procedure has committed its work before its first row comes back, so
// the catalogue's write lock is free. The whole call holds the job lock.
#include <algorithm>

#include "Db/Proc/AMChunkReplicateGetNextChunks.h"
#include "catalog/access/RetryRule.h"
#include "catalog/values/CopyFlags.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/ChunkRows.h"
#include "chunkhandlers/base/HeldJobLock.h"
#include "chunkhandlers/base/ReaderHardwareKey.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/mm/ErrorTrans.h"

namespace {

using amhx::chunkhandlers::kHandOutProcError;
using amhx::chunkhandlers::kHandOutProcMessage;
constexpr int kRewrapFailure = 30078;
constexpr int kRewrapFailureMessage = 0x3E000A28;

// Dedupe flags of a destination whose chunks go out one archive file at a time.
using archmgr::catalog::values::kSingleInstancing;
constexpr int kDedupDestinationWholeChunks = 0x100000;
// Copy flag of a destination that keeps data keys of its own.
constexpr int kCopyOwnKeys = 0x800000;
// Flag of the destination's archive file copy whose key was re-wrapped.
constexpr int kDestKeyRewrapped = 0x1000;
// A chunk entry per chunk (or per archive file, by the destination's dedupe
// flags, below); an archive file's logical offset as the procedure gives it.
constexpr ChunkRowShape kReplicationChunks{false, false};

AMStreamReaderInfo::ChunkKey chunkKey(const AMChunkReplicateGetNextChunks_t& row, const AMStreamReaderInfo& reader) {
    const auto dest = reader.destCopies.find(row.o_archCopyId);
    const bool perArchiveFile = dest != reader.destCopies.end() &&
                                (dest->second.dedupeFlags & kSingleInstancing) != 0 &&
                                (dest->second.dedupeFlags & kDedupDestinationWholeChunks) == 0;
    return {perArchiveFile ? static_cast<uint32_t>(row.o_archFileId) : 0, static_cast<uint64_t>(row.o_archChunkId)};
}

// The archive file's placement on the destination: made once, sizes and flags from every row.
AMArchFileOffset& fillOffset(AMArchFileInfo& file, const AMCopyReservationInfo& dest,
                             const AMChunkReplicateGetNextChunks_t& row) {
    AMArchFileOffset& offset = file.offsets[dest.copyId];
    if (offset.copyId == 0) {
        offset.copyId = dest.copyId;
        offset.encType = dest.encType;
        offset.encKeyLen = dest.encKeyLen;
        offset.flags = 0;
    }
    offset.physicalOffset = row.o_destPhysicalSize;
    offset.logicalOffset = row.o_destLogicalSize;
    if (dest.dedupeFlags & kSingleInstancing) offset.flags |= AMArchFileOffset::kDedupCopy;
    if (dest.maxMultiplex > 0) offset.flags |= AMArchFileOffset::kMultiplexedCopy;
    return offset;
}

int keyTypeOf(const AMArchFileOffset& offset) {
    int keyType = 0;
    if (offset.encType != 0) AMEncryption::EncTypeAndKeyLenToEncKeyType(offset.encType, offset.encKeyLen, keyType);
    return keyType;
}

}  // namespace

bool AMChunkReplicateHandler::getNextChunks(int jobId, int streamReaderId, int value6, int value7,
                                            AMStreamReaderInfo& reader) {
    if (streamReaderId == 0) return false;
    const std::string tag = logTag("getNextChunks");
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) return jobLockRefused(tag, jobId);
    std::map<int, AMStreamReaderInfo> readers;
    getStreamReaderInfo(jobId, 0, 0, streamReaderId, 0, false, readers);
    reader = readers[streamReaderId];
    reader.chunks.clear();
    return handOutWithRetries(jobId, streamReaderId, value6, value7, reader);
}

bool AMChunkReplicateHandler::handOutWithRetries(int jobId, int streamReaderId, int value6, int value7,
                                                 AMStreamReaderInfo& reader) {
    AMEncryption keys(0, getDebugHandler());
    HandledKeys handled;
    // Lock time-outs run the procedure again after a pause, the last one
    // included; what earlier runs gave stays in the reader.
    const amhx::RetryRule rule = amhx::lockTimeoutRule(&amhx::getArchiveDBMaxRetryTimes);
    int bound = -1;  // read at the first retryable result
    for (int retries = 0;; ++retries) {
        const int rc = runNextChunks(keys, jobId, streamReaderId, value6, value7, reader, handled);
        if (rc == zk::db::DB_NO_DATA) return true;
        if (rc == kKeyStepFailed) return false;
        setNextChunksOutcome(kHandOutProcError, kHandOutProcMessage);
        if (!rule.retries(rc)) return false;
        if (bound < 0) bound = std::max(amhx::getArchiveDBMaxRetryTimes(), 0);
        rule.pause();
        if (retries >= bound) return false;
    }
}

int AMChunkReplicateHandler::runNextChunks(AMEncryption& keys, int jobId, int streamReaderId, int value6,
                                           int value7, AMStreamReaderInfo& reader, HandledKeys& handled) {
    const std::string tag = logTag("getNextChunks");
    AMChunkReplicateGetNextChunks procedure(nullptr);
    procedure.setQueryTimeout(getQueryTimeout());
    procedure.setValues(jobId, 0, 0, streamReaderId, 0, value6, value7);
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK) {
        const AMChunkReplicateGetNextChunks_t& row = *procedure.getDataPtr();
        if (row.o_archChunkId != 0) {
            if (!takeNextChunkRow(keys, row, jobId, streamReaderId, reader, handled)) return kKeyStepFailed;
        } else if (row.o_errorCode > 0) {
            getDebugHandler()->DebugJob(tag.c_str(), jobId,
                                        "The blackout window prevents the job from running right now.");
            setNextChunksOutcome(row.o_errorCode, ErrorTrans::getEvEventErrorCodeID(row.o_errorCode));
        }
    }
    if (rc != zk::db::DB_NO_DATA)
        getDebugHandler()->DebugJob(tag.c_str(), jobId, "Error in stored procedure AMChunkReplicateGetNextChunks: %s",
                                    procedure.getErrorStr(rc));
    return rc;
}

bool AMChunkReplicateHandler::takeNextChunkRow(AMEncryption& keys, const AMChunkReplicateGetNextChunks_t& row,
                                               int jobId, int streamReaderId, AMStreamReaderInfo& reader,
                                               HandledKeys& handled) {
    AMVolumeChunkInfo& chunk = reader.chunks[chunkKey(row, reader)];
    if (chunk.archChunkId == 0) {
        fillChunkEntry(chunk, row, reader);
        chunk.chunkHwEncKey = hardwareKeyForReader(*this, row.o_chunkHwEncKey, reader);
    }
    AMArchFileInfo& file = chunk.archFiles[static_cast<uint32_t>(row.o_archFileId)];
    if (file.archFileId == 0) fillArchFileEntry(file, row, kReplicationChunks);
    const auto dest = reader.destCopies.find(row.o_archCopyId);
    if (dest == reader.destCopies.end() || dest->second.copyId != row.o_archCopyId) return true;
    const AMArchFileOffset& offset = fillOffset(file, dest->second, row);
    return dealWithDataKey(keys, row, dest->second, offset, jobId, streamReaderId, reader.srcCopy.copyId, handled);
}

bool AMChunkReplicateHandler::dealWithDataKey(AMEncryption& keys, const AMChunkReplicateGetNextChunks_t& row,
                                              const AMCopyReservationInfo& dest, const AMArchFileOffset& offset,
                                              int jobId, int streamReaderId, int sourceCopyId,
                                              HandledKeys& handled) {
    const int keyType = keyTypeOf(offset);
    std::set<int>& dealtWith = handled[dest.copyId];
    if (dealtWith.count(row.o_archFileId)) return true;
    const std::string tag = logTag("getNextChunks");
    EvDebug* log = getDebugHandler();
    if (row.o_encKeyCreated == 0 && keyType > 0 && (dest.copyFlags & kCopyOwnKeys)) {
        log->DebugJobLvl(tag.c_str(), kDebugEveryItem, jobId,
                         "Saving enc Keys to DB for archFileId [%d], quadrelId [%d], copyId[%d]", row.o_archFileId,
                         row.o_quadrelId, dest.copyId);
        if (saveEncKeyToDB(row.o_archFileId, row.o_quadrelId, offset.copyId, offset.encType, offset.encKeyLen, keyType,
                           jobId, streamReaderId) != 0) {
            log->DebugJob(tag.c_str(), jobId,
                          "Failed to save enc keys to DB for archFileId [%d], quadrelId [%d], copyId[%d]",
                          row.o_archFileId, row.o_quadrelId, dest.copyId);
            setNextChunksOutcome(kHandOutProcError, kHandOutProcMessage);
            return false;
        }
    } else if (row.o_srcEncKeyType > 0 && row.o_destEncKeyType > 0 && !(row.o_destAFCopyFlags & kDestKeyRewrapped)) {
        if (keys.checkAndDecryptSourceCopyRSAAndSaveToDB(row.o_archFileId, row.o_quadrelId, sourceCopyId, dest.copyId,
                                                         row.o_destSIDBStoreId, jobId) != 0) {
            log->DebugJob(tag.c_str(), jobId,
                          "Failed to adjust data keys based on copyRSA for AF[%d] QDId[%d] CopyId[%d]",
                          row.o_archFileId, row.o_quadrelId, dest.copyId);
            setNextChunksOutcome(kRewrapFailure, kRewrapFailureMessage);
            return false;
        }
    }
    dealtWith.insert(row.o_archFileId);
    return true;
}

void AMChunkReplicateHandler::setNextChunksOutcome(int errorCode, int messageId) {
    m_messageContainer.SetMessageID(messageId, true);
    setErrorCode(errorCode);
}
