#pragma once
// The answer of the file-system agent type look-up of a client whose platform
// has no file-system agent of ours.
namespace archmgr::catalog::values {

constexpr int kNotSupported = 4;

}  // namespace archmgr::catalog::values
