#pragma once
// The phases of a dedup store's verification that its chunks' marks record,
// first to last.
namespace archmgr::catalog::values {

constexpr int kFirstPhase = 1, kLastPhase = 4;

}  // namespace archmgr::catalog::values
