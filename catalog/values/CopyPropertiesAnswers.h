#pragma once
// The refusals of the procedures that give an auxiliary-copy job its
// destination copies.
namespace archmgr::catalog::values {

constexpr int kNoActiveCopy = 1;  // no copy of the policy is active, or the job's copy is inactive
constexpr int kCopyGone = 2;      // the job's copy no longer exists

}  // namespace archmgr::catalog::values
