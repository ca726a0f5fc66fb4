#pragma once
// The refusal of a new stream count above the one of the global policy's copy
// that the copy depends on.
namespace archmgr::catalog::values {

constexpr int kMoreStreamsThanGlobalCopy = 109;

}  // namespace archmgr::catalog::values
