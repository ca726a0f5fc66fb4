#pragma once
// Bits of a storage policy's flags (archGroup.flags), also handed to its
// copies' readers as their spFlags.
namespace archmgr::catalog::values {

constexpr int kGlobalDedupPolicyFlag = 0x100;         // the policy is a global dedup policy
constexpr int kDynamicStreamAllocation = 0x20000;  // readers of its copies take streams as they go

}  // namespace archmgr::catalog::values
