/*
 * Settles the mode bits, cipher and direct media access of a new copy in two passes over one
 * CopyEncryption record. The first pass is conditional: the lock parameter and the context decide
 * whether defaults from the global parameters replace what the copy came with. The second pass
 * runs either way and brings flags and direct media access into agreement. The record is changed
 * in place and the cipher is written before the last parameter is read, so its contents count only
 * when 0 is returned.
 */
#include "service/policycreation/CopyEncryptionRules.h"

#include <cstdlib>

#include "catalog/values/CopyFlags.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/ZKGlobalParam.h"

using amhx::kStatusFailed;

namespace amhx::policycreation {
namespace {

constexpr int kStatusBadCipher = 155;

using archmgr::catalog::values::kModeMask;
constexpr uint32_t kPlainMode = 0x100000;
// Covers 0x400000 and 0x800000, so the follow-the-primary mode also asks for a cipher.
constexpr uint32_t kCipherModes = 0xC00000;
constexpr uint32_t kFollowsPrimaryMode = 0x800000;
constexpr uint32_t kDirectMediaAccess = 0x20000;
using archmgr::catalog::values::kNoEncryptionDedupe;
using archmgr::catalog::values::kGlobalDedupDependent;
constexpr uint32_t kPolicyRestrictsDefaults = 0x4000000;
using archmgr::catalog::values::kNoEncryptionExtended;
constexpr uint64_t kEncryptionAllowedExtended = 0x10000;
constexpr uint64_t kFollowsPrimaryExtended = 0x40000;

constexpr const char* kLockParam = "PreventChangesToEncryptionSettings";
constexpr const char* kPrimaryModeParam = "DefaultEncryptionModeForPrimaryCopy";
constexpr const char* kSecondaryModeParam = "DefaultEncryptionModeForSecondaryCopy";
constexpr const char* kCipherParam = "DefaultEncryptionForNewCopies";
constexpr const char* kDirectMediaParam = "DefaultDirectMediaAccessForNewCopies";

// Text without leading decimal digits gives 0 and trailing text is ignored: "12abc" is 12, but
// "0x10" is 0.
int decimal(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// A number parameter: 0 with value set when found, left as it is when not set.
int readNumber(const char* name, int& value, EvDebug& log, const char* tag) {
    std::string text;
    bool found = false;
    const int rc = lookupGlobalParam(name, text, found, log, tag);
    if (rc == 0 && found) value = decimal(text);
    return rc;
}

// The extended "allowed" bit cancels only the extended opt-out; the dedupe flag opts out
// regardless.
bool optedOutOfEncryption(const CopyEncryptionContext& context, const CopyEncryption& copy) {
    return (context.dedupeFlags & kNoEncryptionDedupe) ||
           ((copy.extendedFlags & kNoEncryptionExtended) && !(copy.extendedFlags & kEncryptionAllowedExtended));
}

// Locked settings override a cipher the copy already has: with encType 3 and defaultsMode 0, an
// unlocked deployment leaves the copy alone, a locked one goes on to the later tests. Under a
// restricting policy, only a primary copy that is not dependent is refused.
bool takesDefaults(const CopyEncryptionContext& context, const CopyEncryption& copy, bool settingsLocked) {
    if (context.isSnapCopy || context.defaultsMode == 1) return false;
    if (context.defaultsMode == 2 && !settingsLocked) return false;
    if (copy.encType != 0 && !settingsLocked) return false;
    if (optedOutOfEncryption(context, copy)) return false;
    return !(context.policyFlags & kPolicyRestrictsDefaults) || !context.primary || context.dependent;
}

// The default cipher when the mode asks for one; a mode left without a cipher
// falls back to the plain mode.
int applyDefaultCipher(uint32_t& mode, uint64_t& modeExt, CopyEncryption& copy, EvDebug& log, const char* tag) {
    if (!(mode & kCipherModes) && !(modeExt & kFollowsPrimaryExtended)) return 0;
    std::string cipher;
    bool found = false;
    if (lookupGlobalParam(kCipherParam, cipher, found, log, tag) != 0) return kStatusFailed;
    if (found && AMEncryption::EncKeyTypeStrToEncTypeAndKeyLen(cipher, copy.encType, copy.encKeyLen) != 0) {
        log.Debug(tag, "Error: Invalid value [%s] specified for global param [%s]", cipher.c_str(), kCipherParam);
        return kStatusBadCipher;
    }
    // Reached with no cipher when the parameter is unset and the copy brought none. Mode 0x800000
    // then becomes 0x100000, and the extended follow bit goes too.
    if (copy.encType < 1) {
        if (mode & kCipherModes) mode = kPlainMode;
        modeExt = 0;
    }
    return 0;
}

int applyDefaults(const CopyEncryptionContext& context, CopyEncryption& copy, EvDebug& log, const char* tag) {
    const bool restricted = context.policyFlags & kPolicyRestrictsDefaults;
    int mode = 0;
    // A dependent copy reads the secondary parameter even when it is the primary copy.
    const char* modeParam = context.primary && !context.dependent ? kPrimaryModeParam : kSecondaryModeParam;
    if (readNumber(modeParam, mode, log, tag) != 0) return kStatusFailed;
    uint64_t modeExt = 0;
    if (context.dependent && !restricted) {
        int primaryMode = 0;
        if (readNumber(kPrimaryModeParam, primaryMode, log, tag) != 0) return kStatusFailed;
        // For example, a primary parameter of "8388608" is 0x800000 and yields the extended bit
        // 0x40000.
        if (primaryMode & kFollowsPrimaryMode) modeExt = kFollowsPrimaryExtended;
    }
    auto copyMode = static_cast<uint32_t>(mode);
    // Must precede the cipher step, or the removed bit would still ask for a cipher. A mode of
    // 0x800000 becomes 0 here, skips the cipher look-up and ends as the plain mode in
    // applyModeRules.
    if (restricted) copyMode &= ~kFollowsPrimaryMode;
    if (int rc = applyDefaultCipher(copyMode, modeExt, copy, log, tag); rc != 0) return rc;
    std::string directMedia;
    bool found = false;
    if (lookupGlobalParam(kDirectMediaParam, directMedia, found, log, tag) != 0) return kStatusFailed;
    copy.directMedia = found && !directMedia.empty() ? decimal(directMedia) : 1;
    // The old mode bits are cleared first so that the default replaces the caller's mode instead
    // of mixing with it.
    copy.flags = (copy.flags & ~kModeMask) | copyMode;
    copy.extendedFlags = (copy.extendedFlags & ~kFollowsPrimaryExtended) | modeExt;
    return 0;
}

// A copy that opts out of encryption keeps only the global dedup copy's
// follow-the-primary mode; any other copy without a mode gets the plain one.
void applyModeRules(const CopyEncryptionContext& context, CopyEncryption& copy) {
    if (optedOutOfEncryption(context, copy)) {
        // Either form of the follow-the-primary mark is enough, and both are set afterwards.
        if ((context.dedupeFlags & kGlobalDedupDependent) &&
            ((copy.flags & kFollowsPrimaryMode) || (copy.extendedFlags & kFollowsPrimaryExtended))) {
            copy.flags = (copy.flags & ~kModeMask) | kFollowsPrimaryMode;
            copy.extendedFlags |= kFollowsPrimaryExtended;
        }
    } else if (!(copy.flags & kModeMask)) {
        copy.flags |= kPlainMode;
        // Overrides a direct media default read earlier, since a default mode of 0 also arrives
        // here.
        copy.directMedia = 1;
    }
    // The flag mirrors the value exactly: 1 sets it, and any other number clears it.
    if (copy.directMedia == 1)
        copy.flags |= kDirectMediaAccess;
    else
        copy.flags &= ~kDirectMediaAccess;
}

}  // namespace

int lookupGlobalParam(const char* name, std::string& value, bool& found, EvDebug& log, const char* tag) {
    const int rc = ZKGlobalParam::getProperty(name, value);
    found = rc == 0;
    // An unset parameter is a success with found false, so callers must test found before using
    // value.
    if (rc == 0 || rc == ZKGlobalParam::kGlobalParamNotSet) return 0;
    log.Debug(tag, "Error: Failed to lookup global param [%s] value. ErrorCode [%d].", name, rc);
    return rc;
}

int applyCopyEncryptionRules(const CopyEncryptionContext& context, CopyEncryption& copy, EvDebug& log,
                             const char* tag) {
    std::string lock;
    bool found = false;
    if (lookupGlobalParam(kLockParam, lock, found, log, tag) != 0) return kStatusFailed;
    // A lock parameter that is unset, empty or "0" leaves the settings unlocked.
    const bool settingsLocked = found && !lock.empty() && decimal(lock) != 0;
    if (takesDefaults(context, copy, settingsLocked))
        if (int rc = applyDefaults(context, copy, log, tag); rc != 0) return rc;
    applyModeRules(context, copy);
    return 0;
}

}  // namespace amhx::policycreation
