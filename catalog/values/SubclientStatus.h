#pragma once
// The subclient status bit of a subclient whose jobs are mined.
namespace archmgr::catalog::values {

constexpr int kMiningSubclient = 0x80000;

}  // namespace archmgr::catalog::values
