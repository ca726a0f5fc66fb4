#pragma once
// The operation type of a content-indexing rule that indexes backups.
namespace archmgr::catalog::values {

constexpr int kBackupContentIndexing = 1;

}  // namespace archmgr::catalog::values
