/*
 * Turns the raw values of a creation request into the values the new archive file gets, using
 * constant tables and no shared state, so its functions can be called in any order. The flags come
 * from a walk through one table of rules, where a rule counts if its bit is set and its condition
 * holds. File types, application types and backup levels are looked up in small fixed sets.
 */
#include "service/archfilecreation/CreationRules.h"

#include <algorithm>
#include <array>

namespace amhx::archfilecreation {
namespace {

enum class When { Always, NewRelease, OldRelease, AppType5, AppType104, Version110 };
enum class Target { ArchFile, ArchFileCopy };

// A request bit whose effect depends on the release has two rows: 0x10 gives the archive file flag
// 0x8 at release 14, but the copy flags 0x14 at release 13.
struct FlagRow {
    bool copyFlags;  // the bit is of the request's second bit set
    uint64_t bit;
    When when;
    Target target;
    int32_t value;
};

// Releases above 13 know the newer archive file flags; older ones mark the copy instead.
constexpr std::array kFlagRows = {
    FlagRow{false, 0x1, When::Always, Target::ArchFileCopy, 0x1},
    FlagRow{false, 0x2, When::Always, Target::ArchFile, 0x1},
    FlagRow{false, 0x8, When::Always, Target::ArchFile, 0x2},
    FlagRow{false, 0x10, When::NewRelease, Target::ArchFile, 0x8},
    FlagRow{false, 0x10, When::OldRelease, Target::ArchFileCopy, 0x14},
    FlagRow{false, 0x20, When::NewRelease, Target::ArchFile, 0x200},
    FlagRow{false, 0x40, When::NewRelease, Target::ArchFile, 0x400},
    FlagRow{false, 0x80, When::NewRelease, Target::ArchFile, 0x800},
    FlagRow{false, 0x100, When::NewRelease, Target::ArchFile, 0x1000},
    FlagRow{false, 0x200, When::Always, Target::ArchFile, 0x200},
    FlagRow{false, 0x800, When::AppType5, Target::ArchFile, 0x40000},
    FlagRow{false, 0x1000, When::Always, Target::ArchFile, 0x20000},
    FlagRow{false, 0x40000, When::Always, Target::ArchFile, 0x40000},
    FlagRow{false, 0x200000, When::Version110, Target::ArchFile, 0x200000},
    FlagRow{false, 0x10000000, When::AppType104, Target::ArchFile, 0x10000000},
    FlagRow{true, 0x10, When::NewRelease, Target::ArchFileCopy, 0x14},
    FlagRow{true, 0x4000, When::Version110, Target::ArchFileCopy, 0x4000},
};

constexpr int kLastOldRelease = 13;
constexpr int kClientFlaggedStatus = 0x10000000;
constexpr int32_t kClientFlaggedFileFlags = 0x208000;

bool holds(When when, const CreationFlagInputs& in) {
    switch (when) {
        case When::Always: return true;
        case When::NewRelease: return in.releaseId > kLastOldRelease;
        case When::OldRelease: return in.releaseId <= kLastOldRelease;
        case When::AppType5: return in.appTypeId == 5;
        case When::AppType104: return in.appTypeId == 104;
        case When::Version110: return in.version110;
    }
    return false;
}

template <size_t N>
bool listed(const std::array<uint64_t, N>& set, uint64_t value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

constexpr std::array<uint64_t, 7> kNoKeyTypes = {2, 5, 6, 7, 9, 33, 35};
constexpr std::array<uint64_t, 5> kNoKeyAllocationTypes = {2, 5, 9, 33, 35};
constexpr std::array<uint64_t, 13> kValidFlagKeepers = {2, 3, 5, 22, 23, 37, 61, 62, 79, 80, 103, 128, 135};
constexpr std::array<uint64_t, 5> kFullLevels = {1, 64, 128, 1024, 0x8000};
constexpr uint64_t kIndexFileType = 33;
// Index files are written at the incremental level whatever the job's level.
constexpr int kIndexFileBackupLevel = 2;

}  // namespace

// Values are joined with OR, so the order of the rows does not matter, and two bits may give the
// same flag, as 0x20 and 0x200 do. With flags 0x12 and the other bit sets 0, release 14 gives
// archFile 0x1 | 0x8 = 0x9; release 13 gives archFile 0x1 and archFileCopy 0x14.
CreationFlags creationFlags(const CreationFlagInputs& in) {
    CreationFlags out;
    for (const FlagRow& row : kFlagRows) {
        const uint64_t bits = row.copyFlags ? in.copyFlags : in.flags;
        if ((bits & row.bit) == 0 || !holds(row.when, in)) continue;
        (row.target == Target::ArchFile ? out.archFile : out.archFileCopy) |= row.value;
    }
    // This depends on the client alone and applies whatever bits the request sets.
    if (in.clientStatus & kClientFlaggedStatus) out.archFile |= kClientFlaggedFileFlags;
    return out;
}

bool isNoKeyFileType(uint64_t fileType) { return listed(kNoKeyTypes, fileType); }

bool isNoKeyAllocationType(uint64_t fileType) { return listed(kNoKeyAllocationTypes, fileType); }

// A requested 0 stays 0 for application type 2 but becomes 1 for type 4, which is not in the set.
uint64_t validFlagFor(uint64_t isValid, int appTypeId) {
    if (isValid == 1 || listed(kValidFlagKeepers, static_cast<uint64_t>(appTypeId))) return isValid;
    return 1;
}

int mappedBackupLevel(uint64_t backupLevel, uint64_t fileType) {
    // Tested first, so that an index file gets 2 even when the job's level is a full one.
    if (fileType == kIndexFileType) return kIndexFileBackupLevel;
    // Only the low 32 bits of the level count. Level 1024 is in the full set and gives 1, while
    // level 4 comes back as 4.
    const auto level = static_cast<uint32_t>(backupLevel);
    return listed(kFullLevels, level) ? 1 : static_cast<int>(level);
}

}  // namespace amhx::archfilecreation
