#include "chunkhandlers/ReplicateCopyProperties.h"

#include "Db/Proc/archGetCopyProperties.h"

namespace replicate {

AMChunkReplicateHandler::PolicyCopyInfo_t policyCopyInfo(const ArchGetCopyProperties_t& row) {
    AMChunkReplicateHandler::PolicyCopyInfo_t copy;
    copy.policyName = row.policyName;
    copy.copyName = row.copyName;
    copy.archGroupId = row.archGroupId;
    copy.srcCopyId = row.srcCopyId;
    copy.copyStartTime = row.copyStartTime;
    copy.copyType = row.copyType;
    copy.spFlags = row.spFlags;
    copy.copyFlags = row.copyFlags;
    copy.copyFlagsExt = row.copyFlagsExt;
    copy.copyLevel = row.copyLevel;
    copy.deferredDays = row.deferredDays;
    copy.markCopiedTime = row.markCopiedTime;
    copy.maxMultiplex = row.maxMultiplex;
    copy.dedupeFlags = row.dedupeFlags;
    copy.encType = row.encType;
    copy.encKeyLen = row.encKeyLen;
    copy.isSnapCopy = row.isSnapCopy > 0;
    copy.isMirrorCopy = row.isMirrorCopy > 0;
    copy.isNasCopy = row.isNasCopy > 0;
    copy.isActive = row.isActive > 0;
    return copy;
}

}  // namespace replicate
