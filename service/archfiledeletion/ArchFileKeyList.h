#pragma once
// The archive files of a deletion request as the deletion takes them.
#include <cstdint>
#include <optional>
#include <vector>

#include "frame/records/PolicyKeys.h"
#include "service/archfiledeletion/DeletionMsgs.h"

namespace amhx::archfiledeletion {

// The entries in request order, or nothing when the list cannot be read: a
// count without entries, or an id too wide for its column (which must never
// delete the archive file of its low half).
std::optional<std::vector<ArchFileKey_t>> archFileKeysOf(const ArchFileKeyMsg_t* entries, uint32_t count);

}  // namespace amhx::archfiledeletion
