/*
 * Narrows the 64-bit ids of a deletion request to the keys the deletion works with, giving up the
 * whole list as soon as one entry does not fit.
 */
#include "service/archfiledeletion/ArchFileKeyList.h"

#include "catalog/access/CatalogReads.h"

namespace amhx::archfiledeletion {

std::optional<std::vector<ArchFileKey_t>> archFileKeysOf(const ArchFileKeyMsg_t* entries, uint32_t count) {
    // A count of 0 is accepted even with a null pointer and gives an empty list, not a refusal.
    if (count > 0 && !entries) return std::nullopt;
    std::vector<ArchFileKey_t> keys;
    keys.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto ids = columns32(entries[i].archFileId, entries[i].quadrelId);
        if (!ids) return std::nullopt;
        keys.push_back({(*ids)[0], (*ids)[1]});
    }
    return keys;
}

}  // namespace amhx::archfiledeletion
