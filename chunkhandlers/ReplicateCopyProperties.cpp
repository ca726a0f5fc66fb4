#include "chunkhandlers/ReplicateCopyProperties.h"

#include "Db/Proc/archGetCopyProperties.h"
#include "chunkhandlers/PolicyCopyRow.h"

namespace replicate {

AMChunkReplicateHandler::PolicyCopyInfo_t policyCopyInfo(const ArchGetCopyProperties_t& row) {
    AMChunkReplicateHandler::PolicyCopyInfo_t copy;
    chunkcopies::fillPolicyCopyInfo(copy, row);
    return copy;
}

}  // namespace replicate
