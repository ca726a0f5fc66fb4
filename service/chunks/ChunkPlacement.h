#pragma once
// Where a new chunk goes: its archive file copy, volume and the first piece's
// offsets and number within the archive file.
class EvDebug;

namespace amhx::chunks {

struct ChunkPlacement {
    int archFileId = 0;
    int quadrelId = 0;
    int archCopyId = 0;
    int volumeId = 0;
    long long physicalOffset = 0;
    long long logicalOffset = 0;
    long long chunkNumber = 1;
};

// The placement of the chunk that follows a chunk of this deployment: its
// first piece's archive file copy, continued where that piece ends, on the
// chunk's volume. 0, or the failing read's code (a missing row included),
// logged under the job.
int placementAfter(long long archChunkId, long long jobId, EvDebug& log, ChunkPlacement& placement);

}  // namespace amhx::chunks
