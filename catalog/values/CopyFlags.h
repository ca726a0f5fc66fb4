#pragma once
// Bits of a storage policy copy's flag columns (archGroupCopy), typed as the
// columns hold them.
namespace archmgr::catalog::values {

// flags
constexpr int kOwnStreamCount = 0x4;    // the copy keeps its own number of streams
constexpr int kModeMask = 0xF00000;  // the copy's encryption mode

// dedupeFlags
constexpr int kSingleInstancing = 0x40000;       // the copy writes to a dedup store
constexpr int kClientSideDedup = 0x80000;        // the clients deduplicate before sending
constexpr int kNoEncryptionDedupe = 0x8000000;   // the dedup store refuses encryption
constexpr int kGlobalDedupDependent = 0x10000000;  // the copy depends on a global dedup policy

// extendedFlags
constexpr int kNoEncryptionExtended = 0x2002;  // either bit: the copy is written without encryption

}  // namespace archmgr::catalog::values
