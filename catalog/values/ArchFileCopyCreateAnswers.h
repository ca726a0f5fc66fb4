#pragma once
// The refusal of making an archive file copy on the storage policy's default
// copy, which the archive file's own creation makes.
namespace archmgr::catalog::values {

constexpr int kRefusedAsDefaultCopy = -1;

}  // namespace archmgr::catalog::values
