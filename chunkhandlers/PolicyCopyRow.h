#pragma once
// The properties that every copy-properties row of a chunk handler carries,
// copied into the handler's own record of the copy: texts copied, the int
// columns of 64-bit fields sign-extended, the four kinds true when their
// column is above 0. The copy it pairs with is the source copy of a copy that
// is written (srcCopyId), or the destination of one that is read (destCopyId);
// the copy's dedup store too where both the row and the record carry it.
namespace chunkcopies {

template <class CopyInfo, class Row>
void fillPolicyCopyInfo(CopyInfo& copy, const Row& row) {
    copy.policyName = row.policyName;
    copy.copyName = row.copyName;
    copy.archGroupId = row.archGroupId;
    if constexpr (requires { row.srcCopyId; })
        copy.srcCopyId = row.srcCopyId;
    else
        copy.destCopyId = row.destCopyId;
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
    if constexpr (requires { copy.SIDBStoreId = row.SIDBStoreId; }) copy.SIDBStoreId = row.SIDBStoreId;
}

}  // namespace chunkcopies
