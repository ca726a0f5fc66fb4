#pragma once
// The input of archGetEncKeysToAdjust that asks for the archive file copies'
// keys rather than the shared key store's.
namespace archmgr::catalog::values {

constexpr int kArchiveFileCopies = 2;

}  // namespace archmgr::catalog::values
