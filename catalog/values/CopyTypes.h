#pragma once
// Values of a storage policy copy's type (archGroupCopy.type).
namespace archmgr::catalog::values {

constexpr int kSelectiveCopy = 2;   // takes chosen jobs only, by its selection rule
constexpr int kTransitiveCopyType = 5;  // its chunks are read from its source copy; listed nowhere

}  // namespace archmgr::catalog::values
