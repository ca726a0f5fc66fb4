#pragma once
// The copy that feeds a dedup store: of the copies that write into it and
// are not left out of its copies (dedup flag 0x8000000), the one with the
// lowest id.
#include <string>

struct ArchGroupCopy_t;

namespace chunkcopies {

constexpr int kNotAStoreCopyFlag = 0x8000000;

// 0 with copy filled, or the read's result (100 when no copy feeds the
// store) with errorText the wrapper's text.
int readStoreCopy(int storeId, ArchGroupCopy_t& copy, std::string& errorText);

}  // namespace chunkcopies
