#pragma once
// The encryption settings of a copy that an update changes: the rules that
// keep a copy's encryption, the administrator's lock on changes, and when the
// partially copied jobs that stand in the way of a new source or of
// pass-through encryption must be checked.
#include <cstdint>

#include "Db/Tbl/archGroupCopy.h"

class EvDebug;

namespace amhx::policyupdates {

// extendedFlags 0x10000: the copy's encryption may change although its
// dedup or extended flags opt it out.
constexpr int64_t kEncryptionAllowed = 0x10000;

// What the request asks of the encryption.
struct EncryptionRequest {
    int32_t flags = 0;
    int32_t encType = -1;
    int32_t encKeyLen = -1;
    int32_t encryptionFlagRequest = 0;  // 1 sets flag 0x20000
};

// Applies the dedup rules of the encryption bits and the requested change to
// row (which holds the request's flag words; stored is the copy as read). 0;
// 2 the lock cannot be read; 236 changes are locked by "PreventChangesToEncryptionSettings".
// Refusals are logged under tag.
int applyEncryptionChange(const EncryptionRequest& request, const ArchGroupCopy_t& stored, ArchGroupCopy_t& row,
                          EvDebug& log, const char* tag);

// Whether the copy's partially copied jobs must be checked: a non-dedup copy
// whose source changes while it passes its source's encryption through, or
// whose encryption mode becomes pass-through.
bool needsPartialJobsCheck(const ArchGroupCopy_t& stored, const ArchGroupCopy_t& row, bool sourceChanged);

}  // namespace amhx::policyupdates
