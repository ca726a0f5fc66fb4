#pragma once
// The refusal of deleting a subclient's backups that are kept on a WORM copy.
namespace archmgr::catalog::values {

constexpr int kDataOnWorm = 92;

}  // namespace archmgr::catalog::values
