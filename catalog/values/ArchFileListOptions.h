#pragma once
// The option bit of a job's archive file list that keeps only the files that
// hold data.
namespace archmgr::catalog::values {

constexpr unsigned kWithDataOnly = 0x1;

}  // namespace archmgr::catalog::values
