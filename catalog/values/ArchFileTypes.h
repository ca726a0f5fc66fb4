#pragma once
// Values of an archive file's type (archFile.fileType).
namespace archmgr::catalog::values {

constexpr int kDataType = 1;
constexpr int kIndexType = 2;
constexpr int kBlockLevelIndexType = 6;
constexpr int kReplacedIndexType = 34;  // an index that a newer one replaced

}  // namespace archmgr::catalog::values
