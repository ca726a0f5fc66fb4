#pragma once
// The answer of a storage policy's snapshot-copy look-ups and checks when the
// policy has no (default) snapshot copy.
namespace archmgr::catalog::values {

constexpr int kNoSnapCopy = 80;

}  // namespace archmgr::catalog::values
