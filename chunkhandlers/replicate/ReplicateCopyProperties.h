#pragma once
// One copy of a replication or media refresh job as its copy-properties
// procedure answers it (archGetCopyProperties, archGetMediaRefreshCopyProperties).
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"

struct ArchGetCopyProperties_t;
struct ArchGetMediaRefreshCopyProperties_t;

namespace amhx::chunkhandlers {

// The copy's properties: texts copied, the int columns of 64-bit fields
// sign-extended, the four kinds true when their column is above 0.
AMChunkReplicateHandler::CopyInfo policyCopyInfo(const ArchGetCopyProperties_t& row);
// The same; a copy without a source copy (srcCopyId below 1) is stored with source 0.
AMChunkReplicateHandler::CopyInfo policyCopyInfo(const ArchGetMediaRefreshCopyProperties_t& row);

}  // namespace amhx::chunkhandlers
