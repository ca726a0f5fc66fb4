#pragma once
// How a media row of the restore-media procedures becomes a TMediaInfo entry,
// and how a medium already in the list is found again.
#include <cstdint>
#include <vector>

#include "catalog/access/RowVisit.h"
#include "service/afilequeries/RestoreMediaMsgs.h"

namespace amhx::afilequeries {

// Location codes of a medium outside its library.
constexpr bool outsideLibrary(int location) { return location == 1 || location == 2; }
constexpr uint64_t kOutsideLibraryFlag = 0x1;

using amhx::widened;

// The entry of a media row, its flags starting as flags.
template <class Row>
TMediaInfo mediaEntryOf(const Row& row, uint64_t flags) {
    TMediaInfo entry;
    entry.mediaId = widened(row.r_mediaId);
    entry.mediaTypeId = widened(row.r_mediaTypeId);
    entry.uniqueId = row.r_uniqueId;
    entry.barcode = row.r_barCode;
    entry.libraryName = row.r_libraryName;
    entry.subclientId = widened(row.r_subclientId);
    entry.subclientName = row.r_subclientName;
    entry.containerId = widened(row.r_containerId);
    entry.containerName = row.r_containerName;
    entry.storagePolicyId = widened(row.r_spId);
    entry.storagePolicyName = row.r_spName;
    entry.copyPrecedence = widened(row.r_copyPrecedence);
    entry.copyId = widened(row.r_copyId);
    entry.copyName = row.r_copyName;
    entry.flags = flags;
    if (outsideLibrary(row.r_mediaLocation))
        entry.flags |= kOutsideLibraryFlag;
    else
        entry.exportLocation = row.r_exportLocation;
    return entry;
}

// The entry of the row's medium and subclient (and, with byPolicy, storage
// policy) already in the list, or null.
template <class Row>
TMediaInfo* findMedium(std::vector<TMediaInfo>& list, const Row& row, bool byPolicy) {
    for (TMediaInfo& entry : list) {
        if (entry.mediaId != widened(row.r_mediaId) || entry.subclientId != widened(row.r_subclientId)) continue;
        if (byPolicy && entry.storagePolicyId != widened(row.r_spId)) continue;
        return &entry;
    }
    return nullptr;
}

}  // namespace amhx::afilequeries
