#pragma once
// The properties that every copy-properties row of a chunk handler carries,
// copied into the shared part of the handler's record of the copy: texts
// copied, the int columns of 64-bit fields sign-extended, the four kinds true
// when their column is above 0. The handler copies what its own record adds.
#include "chunkhandlers/base/PolicyCopyInfo.h"

namespace amhx::chunkhandlers {

template <class Row>
void fillPolicyCopyInfo(PolicyCopyInfo& copy, const Row& row) {
    copy.policyName = row.policyName;
    copy.copyName = row.copyName;
    copy.archGroupId = row.archGroupId;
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
}

}  // namespace amhx::chunkhandlers
