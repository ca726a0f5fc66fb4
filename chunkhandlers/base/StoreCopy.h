#pragma once
// The copy that feeds a dedup store: of the copies that write into it and
// are not left out of its copies (dedup flag 0x8000000), the one with the
// lowest id.
#include <optional>
#include <string>

class EvDebug;
struct ArchGroupCopy_t;

namespace amhx::chunkhandlers {

constexpr int kNotAStoreCopyFlag = 0x8000000;

// True with copy filled; false when no copy feeds the store or the read
// failed, logged with the wrapper's text under the tag and the job.
bool readStoreCopy(int storeId, ArchGroupCopy_t& copy, EvDebug* log, const std::string& tag, int jobId);

// The store a job's option names, for its 32-bit column; nothing when too
// wide for it (logged under the tag and the job): such a store is fed by no
// copy, never the store of its low half.
std::optional<int> storeOption(long long storeId, EvDebug* log, const std::string& tag, int jobId);

}  // namespace amhx::chunkhandlers
