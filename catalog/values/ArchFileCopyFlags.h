#pragma once
// Bits of an archive file copy's flags (archFileCopy.flags).
namespace archmgr::catalog::values {

constexpr int kCopyWrittenFlag = 0x10; // the copy exists, even without a job
constexpr int kAgedCopyFlag = 0x100;  // the copy is aged: read only when aged data is asked for

}  // namespace archmgr::catalog::values
