#pragma once
// One destination copy of a replication job as archGetCopyProperties answers it.
#include "chunkhandlers/AMChunkReplicateHandler.h"

struct ArchGetCopyProperties_t;

namespace replicate {

// The copy's properties: texts copied, the int columns of 64-bit fields
// sign-extended, the four kinds true when their column is above 0.
AMChunkReplicateHandler::PolicyCopyInfo_t policyCopyInfo(const ArchGetCopyProperties_t& row);

}  // namespace replicate
