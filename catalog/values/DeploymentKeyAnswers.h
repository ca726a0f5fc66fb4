#pragma once
// The answer of the deployment's reserved-data key look-up when the
// deployment keeps no reserved data.
namespace archmgr::catalog::values {

constexpr int kNoReservedData = 30;

}  // namespace archmgr::catalog::values
