#pragma once
// The copy that a running backup job writes, as its targetCopyList names it:
// the first of the ":"-separated pieces (empty pieces skipped), read as a
// decimal number (leading blanks and a sign allowed; a piece that does not
// begin with a number reads 0). Nothing when the text is absent or has no
// piece: the job then writes its storage policy's default copy.
#include <cstdlib>
#include <cstring>
#include <optional>

namespace archmgr::catalog {

inline std::optional<int> firstTargetCopy(const char* targetCopyList) {
    if (!targetCopyList) return std::nullopt;
    const char* piece = targetCopyList + std::strspn(targetCopyList, ":");
    if (*piece == '\0') return std::nullopt;
    return static_cast<int>(std::strtol(piece, nullptr, 10));
}

}  // namespace archmgr::catalog
