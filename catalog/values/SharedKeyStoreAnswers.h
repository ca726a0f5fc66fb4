#pragma once
// The answer of a save into the shared key store that met an entry of the
// same identity.
namespace archmgr::catalog::values {

constexpr int kEntryExisted = 1;

}  // namespace archmgr::catalog::values
