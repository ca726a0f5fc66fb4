#pragma once
// The answers of the look-up of an archive file by its name.
namespace archmgr::catalog::values {

constexpr int kNameNotFound = 49;    // no archive file has the name
constexpr int kDuplicateName = 149;  // several archive files have it

}  // namespace archmgr::catalog::values
