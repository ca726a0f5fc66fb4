#pragma once
// A job's backup level, and the kinds of a subclient's recorded backup times.
namespace archmgr::catalog::values {

constexpr int kFullBackup = 1;  // backup level

constexpr int kReferenceBackupTime = 1;  // the backup time that the next backups build on

}  // namespace archmgr::catalog::values
