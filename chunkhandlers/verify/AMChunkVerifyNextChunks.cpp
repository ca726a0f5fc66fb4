// The next chunks of a data-verification reader: the catalogue picks the
// reader's rows and marks them handed out (AMChunkVerifyGetNextChunks); each
// row becomes a chunk entry of the reader, an archive file in it and its
// offset on the copy read. A chunk's hardware key goes out re-encrypted for
// the reader's media agent, never as stored. The whole call holds the job lock.
#include <map>
#include <string>

#include "Db/Proc/AMChunkVerifyGetNextChunks.h"
#include "chunkhandlers/base/ChunkHandOut.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/ReaderHardwareKey.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"

using amhx::chunkhandlers::kHandOutLockError;
using amhx::chunkhandlers::kHandOutLockMessage;
using amhx::chunkhandlers::kHandOutProcError;
using amhx::chunkhandlers::kHandOutProcMessage;

namespace {

// A chunk entry per chunk, whatever archive files it holds; an archive file's
// logical offset is its uncompressed byte count.
constexpr ChunkRowShape kVerificationChunks{false, true};

}  // namespace

bool AMChunkVerifyHandler::getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) {
    const auto lookUp = [this](int job, int readerId, std::map<int, AMStreamReaderInfo>& readers) {
        return getStreamReaderInfo(job, 0, 0, readerId, 0, false, readers);
    };
    const auto keyForReader = [this, &reader](const AMChunkVerifyGetNextChunks_t& row) {
        return hardwareKeyForReader(*this, row.o_chunkHwEncKey, reader);
    };
    return handOutChunksWith<AMChunkVerifyGetNextChunks>(
        jobId, streamReaderId, reader, "AMChunkVerifyGetNextChunks", kVerificationChunks,
        {kHandOutLockError, kHandOutLockMessage, kHandOutProcError, kHandOutProcMessage}, lookUp, keyForReader);
}
