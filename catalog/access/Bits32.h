#pragma once
// Numbers that records carry wider than the 32-bit columns that keep them.
#include <cstdint>

namespace amhx {

// A flag word, count, size or time that a record carries wider than the
// 32-bit column or procedure input that keeps it: its low 32 bits. Never an
// id, which goes through column32 (CatalogReads.h): an id cut to its low half
// would name another row.
inline int bits32(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

}  // namespace amhx
