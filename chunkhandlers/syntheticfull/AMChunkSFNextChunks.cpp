// The next chunks of a synthetic-full reader: the catalogue picks the
// reader's work rows and marks them handed out (AMChunkSynFullGetNextChunks);
// each row becomes an entry per archive file and chunk, with the archive file
// and where it continues on the destination. Column 30 carries the
// subclient's name, handed on as it is. The whole call holds the job lock.
#include <map>
#include <string>

#include "Db/Proc/AMChunkSynFullGetNextChunks.h"
#include "chunkhandlers/base/ChunkHandOut.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"

using amhx::chunkhandlers::kHandOutLockError;
using amhx::chunkhandlers::kHandOutLockMessage;
using amhx::chunkhandlers::kHandOutProcError;
using amhx::chunkhandlers::kHandOutProcMessage;

namespace {

// A chunk entry per archive file in it; logical offsets as the rows give them.
constexpr ChunkRowShape kSyntheticFullChunks{true, false};

std::string subclientName(const AMChunkSynFullGetNextChunks_t& row) { return row.o_subClientName; }

}  // namespace

bool AMChunkSFHandler::getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) {
    const auto lookUp = [this](int job, int readerId, std::map<int, AMStreamReaderInfo>& readers) {
        return getStreamReaderInfo(job, 0, 0, readerId, 0, false, readers);
    };
    return handOutChunksWith<AMChunkSynFullGetNextChunks>(
        jobId, streamReaderId, reader, "AMChunkSynFullGetNextChunks", kSyntheticFullChunks,
        {kHandOutLockError, kHandOutLockMessage, kHandOutProcError, kHandOutProcMessage}, lookUp, subclientName);
}
