#pragma once
// The answers of the deletion of the chunks past an archive file's valid
// size, and of every body that ages or prunes data while the operator has
// turned data aging off.
namespace archmgr::catalog::values {

constexpr int kNotOnChunkBoundary = -1;       // the valid size cuts a chunk
constexpr int kLastChunkNumberMismatch = -2;  // the last kept chunk's number is not the count of kept chunks
constexpr int kDataAgingDisabled = -1000;

}  // namespace archmgr::catalog::values
