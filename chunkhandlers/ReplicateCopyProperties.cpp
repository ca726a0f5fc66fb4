/*
 * Builds the replication handler's copy record from either of two catalogue rows through one
 * shared template, so both fill the common fields alike.
 */
#include "chunkhandlers/ReplicateCopyProperties.h"

#include <algorithm>

#include "Db/Proc/archGetCopyProperties.h"
#include "Db/Proc/archGetMediaRefreshCopyProperties.h"
#include "chunkhandlers/PolicyCopyRow.h"

namespace replicate {

AMChunkReplicateHandler::PolicyCopyInfo_t policyCopyInfo(const ArchGetCopyProperties_t& row) {
    AMChunkReplicateHandler::PolicyCopyInfo_t copy;
    chunkcopies::fillPolicyCopyInfo(copy, row);
    return copy;
}

AMChunkReplicateHandler::PolicyCopyInfo_t policyCopyInfo(const ArchGetMediaRefreshCopyProperties_t& row) {
    AMChunkReplicateHandler::PolicyCopyInfo_t copy;
    chunkcopies::fillPolicyCopyInfo(copy, row);
    // Only this row type has its source copy id raised to at least 0: -1 becomes 0, while 7 stays
    // 7.
    copy.srcCopyId = std::max(copy.srcCopyId, 0);
    return copy;
}

}  // namespace replicate
