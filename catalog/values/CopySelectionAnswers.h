#pragma once
// The answers of the procedures that pick what an auxiliary copy is to copy.
namespace archmgr::catalog::values {

constexpr int kSelectionDone = 0;  // the archive files are picked, no batch is left
constexpr int kMoreBatches = 203;  // a batch is picked and more are left
constexpr int kJobsToCopy = 0;     // the copy has jobs marked to be copied
constexpr int kNoJobsToCopy = 31;  // it has none

}  // namespace archmgr::catalog::values
