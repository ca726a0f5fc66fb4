/*
 * Settles which encryption settings a copy ends up with in an update, and whether its partially
 * copied jobs need a check. applyEncryptionChange first adjusts the flag words in row by the dedup
 * rules, then fills in the stored cipher and key length. The requested ones replace them only when
 * a change is really asked for, the copy is not opted out and the administrator's lock is off.
 * needsPartialJobsCheck is a separate test that modifies nothing.
 */
#include "service/policyupdates/CopyUpdateEncryption.h"

#include <cstdlib>
#include <string>

#include "catalog/values/CopyFlags.h"
#include "frame/records/Status.h"
#include "platform/log/EvDebug.h"
#include "service/policycreation/CopyEncryptionRules.h"

using amhx::kStatusFailed;

namespace amhx::policyupdates {
namespace {

constexpr int kLocked = 236;

// Copy flags.
constexpr int kEncryptionFlag = 0x20000;
using archmgr::catalog::values::kModeMask;
constexpr int kPassThroughMode = 0x100000;
constexpr int kDependentMode = 0x800000;
constexpr int kEncryptionBits = kModeMask | kEncryptionFlag;
// Dedup flags.
using archmgr::catalog::values::kSingleInstancing;
using archmgr::catalog::values::kNoEncryptionDedupe;
using archmgr::catalog::values::kGlobalDedupDependent;
// Extended flags.
constexpr int64_t kDependentExtended = 0x40000;
using archmgr::catalog::values::kNoEncryptionExtended;

constexpr const char* kLockParam = "PreventChangesToEncryptionSettings";

// A cipher or key length below 0 asks to keep the stored one: no change.
bool changeRequested(const EncryptionRequest& request, const ArchGroupCopy_t& stored) {
    // The XOR counts a cleared bit as well as a set one: stored flags 0x20000 against requested
    // flags 0 leave 0x20000, so dropping the flag is a change too.
    return (request.encType >= 0 && request.encType != stored.encType) ||
           (request.encKeyLen >= 0 && request.encKeyLen != stored.encKeyLen) ||
           (request.encryptionFlagRequest == 1 && !(stored.flags & kEncryptionFlag)) ||
           ((request.flags ^ stored.flags) & kEncryptionBits);
}

// A copy opted out of encryption keeps what it has, unless 0x10000 allows it.
bool keepsEncryption(const ArchGroupCopy_t& row) {
    return ((row.dedupeFlags & kNoEncryptionDedupe) || (row.extendedFlags & kNoEncryptionExtended)) &&
           !(row.extendedFlags & kEncryptionAllowed);
}

// 0 with locked set, or 2 (logged).
int readLock(bool& locked, EvDebug& log, const char* tag) {
    std::string value;
    bool found = false;
    if (amhx::policycreation::lookupGlobalParam(kLockParam, value, found, log, tag) != 0) return kStatusFailed;
    // strtol yields 0 for text that does not start with a number, so "1" or "-1" locks, while "0",
    // "yes", an empty value or a missing parameter does not.
    locked = found && !value.empty() && std::strtol(value.c_str(), nullptr, 10) != 0;
    return 0;
}

}  // namespace

int applyEncryptionChange(const EncryptionRequest& request, const ArchGroupCopy_t& stored, ArchGroupCopy_t& row,
                          EvDebug& log, const char* tag) {
    // 0x10000 cannot be newly set on a copy whose dedup flags opt it out.
    if (!(stored.extendedFlags & kEncryptionAllowed) && (row.dedupeFlags & kNoEncryptionDedupe))
        row.extendedFlags &= ~kEncryptionAllowed;
    // A copy that depends on a global dedup copy takes its encryption.
    if ((row.dedupeFlags & kGlobalDedupDependent) &&
        ((row.flags & kDependentMode) || (row.extendedFlags & kDependentExtended))) {
        row.flags = (row.flags & ~kModeMask) | kDependentMode;
        row.extendedFlags |= kDependentExtended;
    }
    // Set before the checks, so that each return below, up to the point where the request is
    // applied, leaves the stored cipher and key length in row. On 2 or 236 row.flags still carries
    // the requested bits.
    row.encType = stored.encType;
    row.encKeyLen = stored.encKeyLen;
    if (!changeRequested(request, stored)) return 0;
    if (keepsEncryption(row)) {
        // The request is dropped without an error: the caller gets 0, and only the encryption bits
        // go back to their stored state, while the other requested flags stay.
        row.flags = (row.flags & ~kEncryptionBits) | (stored.flags & kEncryptionBits);
        return 0;
    }
    bool locked = false;
    // Read only once a change is certain, so an update that leaves encryption alone succeeds even
    // while the lock is on.
    if (int rc = readLock(locked, log, tag); rc != 0) return rc;
    if (locked) {
        log.Debug(tag, "Changes to encryption settings are prevented by Administrator");
        return kLocked;
    }
    if (request.encType >= 0) row.encType = request.encType;
    if (request.encKeyLen >= 0) row.encKeyLen = request.encKeyLen;
    if (request.encryptionFlagRequest == 1) row.flags |= kEncryptionFlag;
    return 0;
}

bool needsPartialJobsCheck(const ArchGroupCopy_t& stored, const ArchGroupCopy_t& row, bool sourceChanged) {
    if (row.dedupeFlags & kSingleInstancing) return false;
    const bool storedPassThrough = stored.flags & kPassThroughMode;
    // A row without any mode bit counts as pass-through, so going from another mode to none asks
    // for the check even when the source stays the same.
    const bool becomesPassThrough = (row.flags & kPassThroughMode) || !(row.flags & kModeMask);
    return (sourceChanged && storedPassThrough) || (!storedPassThrough && becomesPassThrough);
}

}  // namespace amhx::policyupdates
