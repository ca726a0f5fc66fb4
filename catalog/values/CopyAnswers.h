#pragma once
// The answer of a procedure handed a copy id that names no copy.
namespace archmgr::catalog::values {

constexpr int kBadCopy = 9;

}  // namespace archmgr::catalog::values
