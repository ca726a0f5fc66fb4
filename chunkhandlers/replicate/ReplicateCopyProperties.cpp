/*
 * Converts a procedure's row into a CopyInfo by way of a shared fill, then sets the source copy
 * id, which the two overloads treat differently.
 */
#include "chunkhandlers/replicate/ReplicateCopyProperties.h"

#include <algorithm>

#include "Db/Proc/archGetCopyProperties.h"
#include "Db/Proc/archGetMediaRefreshCopyProperties.h"
#include "chunkhandlers/base/PolicyCopyRow.h"

namespace amhx::chunkhandlers {

AMChunkReplicateHandler::CopyInfo policyCopyInfo(const ArchGetCopyProperties_t& row) {
    AMChunkReplicateHandler::CopyInfo copy;
    amhx::chunkhandlers::fillPolicyCopyInfo(copy, row);
    copy.srcCopyId = row.srcCopyId;
    return copy;
}

AMChunkReplicateHandler::CopyInfo policyCopyInfo(const ArchGetMediaRefreshCopyProperties_t& row) {
    AMChunkReplicateHandler::CopyInfo copy;
    amhx::chunkhandlers::fillPolicyCopyInfo(copy, row);
    // A source of -1 becomes 0 and 4 stays 4; the other overload keeps a negative id as it is.
    copy.srcCopyId = std::max(row.srcCopyId, 0);
    return copy;
}

}  // namespace amhx::chunkhandlers
