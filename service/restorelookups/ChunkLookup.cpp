/*
 * Carries out steps that the chunk look-ups have in common and turns their failures into log lines
 * and status words. For a look-up, firstListedFile gives the archive file to search for and
 * rewrapHardwareKey puts the found chunk's key under the caller's password. A failed media-manager
 * step goes to logMediaFailure for its line and to mediaStatus for the reply. LookupLog carries
 * the log, tag and job id into the logging functions, and nothing is kept between calls.
 */
#include "frame/ArchiveManagerHX.h"
#include "service/restorelookups/ChunkLookup.h"

#include "frame/records/Status.h"
#include "service/restorelookups/ChunkKeyForCaller.h"

namespace amhx::restorelookups {

std::optional<uint64_t> firstListedFile(const LookupLog& log, uint32_t count, const uint64_t* archFileIds) {
    if (count > 0 && archFileIds) return archFileIds[0];
    // Both values are printed because either can be the cause: a count of 3 with a null list is
    // refused just as a count of 0 is.
    log.log.DebugJob(log.tag, log.jobId, "No archive file listed: count [%u], list [%p]", count,
                     static_cast<const void*>(archFileIds));
    return std::nullopt;
}

// A key goes out only under a password the caller can open it with: a key
// under an empty password would travel as good as in the clear.
int rewrapHardwareKey(ArchiveManagerHX& hx, const LookupLog& log, const FoundChunk& chunk, const char* callerHost,
                      char* keyText) {
    // The size is assumed, not measured: keyText must have kChunkKeyTextSize bytes, as
    // ChunkReply::keyText() does. For a chunk without a key nothing is written, so the zeroed
    // buffer of ChunkReply is what keeps the text empty.
    return chunkKeyForCaller(hx, log.tag, log.jobId, chunk.chunkId, callerHost, chunk.hwEncKey.c_str(), keyText,
                             kChunkKeyTextSize);
}

void logMediaFailure(const LookupLog& log, const FoundChunk& chunk, const char* callerHost,
                     const MediaFailure& failure, bool withCallerHost) {
    EvDebug& out = log.log;
    switch (failure.step) {
    case MediaStep::Media:
        // A null host is printed as an empty text, since %s must not be given a null pointer.
        if (withCallerHost)
            out.DebugJob(log.tag, log.jobId,
                         "Error retrieving media info for archChunkId [%lld] quadrelId [%d] volumeId [%d], caller "
                         "host [%s]. MM error [%d]",
                         chunk.chunkId, chunk.chunkQuadrelId, chunk.volumeId, callerHost ? callerHost : "",
                         failure.mmError);
        else
            out.DebugJob(log.tag, log.jobId,
                         "Error retrieving media info for archChunkId [%lld] quadrelId [%d] volumeId [%d]. MM error "
                         "[%d]",
                         chunk.chunkId, chunk.chunkQuadrelId, chunk.volumeId, failure.mmError);
        return;
    case MediaStep::MountPath:
    case MediaStep::Device:
        // failure.id is a mount path id or a device id depending on the step, and the label
        // follows it: step Device with id 7 logs "DeviceID 7".
        out.DebugJob(log.tag, log.jobId,
                     "Failed to get Device Info for %s %d, archChunkId [%lld] quadrelId [%d] volumeId [%d]. MM error "
                     "[%d]",
                     failure.step == MediaStep::MountPath ? "MountPathId" : "DeviceID", failure.id, chunk.chunkId,
                     chunk.chunkQuadrelId, chunk.volumeId, failure.mmError);
        return;
    case MediaStep::Library:
        // Here failure.id is the library's id, printed in place of the volume's.
        out.DebugJob(log.tag, log.jobId,
                     "Error retrieving media info for archChunkId [%lld] quadrelId [%d] libraryId [%d]. MM error [%d]",
                     chunk.chunkId, chunk.chunkQuadrelId, failure.id, failure.mmError);
        return;
    }
}

void logOffsetLookupFailure(const LookupLog& log, const ZKA_GetChunkReq70_t& req, uint64_t archFileId,
                            const char* error) {
    log.log.DebugJob(log.tag, log.jobId,
                     "Error retrieving archChunkMapping for archFileId [%lu] quadrelId [%lu] archCopyId [%lu] "
                     "maxPhysicalOffSet [%lld] maxLogicalOffSet [%lld] usePhysOrLog [%lu]: %s",
                     static_cast<unsigned long>(archFileId), static_cast<unsigned long>(req.quadrelId),
                     static_cast<unsigned long>(req.archCopyId), static_cast<long long>(req.maxPhysicalOffSet),
                     static_cast<long long>(req.maxLogicalOffSet), static_cast<unsigned long>(req.usePhysOrLog), error);
}

void logNextLookupFailure(const LookupLog& log, const ZKA_GetNextChunkReq70_t& req, uint64_t archFileId,
                          const char* error) {
    log.log.DebugJob(log.tag, log.jobId,
                     "Error retrieving archChunkMapping for archFileId [%lu] quadrelId [%lu] archCopyId [%lu] "
                     "currentChunkId [%lld]: %s",
                     static_cast<unsigned long>(archFileId), static_cast<unsigned long>(req.quadrelId),
                     static_cast<unsigned long>(req.archCopyId), static_cast<long long>(req.currentChunkId), error);
}

int mediaStatus(const MediaFailure& failure) {
    // A failed step may leave error code 0, which would read as success in the reply: 0 becomes 2,
    // while 45 stays 45.
    return failure.mmError != 0 ? failure.mmError : amhx::kStatusFailed;
}

}  // namespace amhx::restorelookups
