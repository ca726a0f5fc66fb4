#pragma once
// The kinds of a subclient's storage policy: the one of its data and the one
// of its logs.
namespace archmgr::catalog::values {

constexpr int kDataPolicyKind = 0;
constexpr int kLogPolicyKind = 4;

}  // namespace archmgr::catalog::values
