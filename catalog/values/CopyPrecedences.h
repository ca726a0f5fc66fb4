#pragma once
// The copy precedence that asks for the storage policy's default copy; lower
// precedences are taken as any copy (0).
namespace archmgr::catalog::values {

constexpr int kDefaultCopy = -1;

}  // namespace archmgr::catalog::values
