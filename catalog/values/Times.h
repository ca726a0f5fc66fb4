#pragma once
// Times that stand for "no bound" in the catalogue's 32-bit time columns.
namespace archmgr::catalog::values {

constexpr int kLatestTime = 0x7FFFFFFF;  // no end: later than every time

}  // namespace archmgr::catalog::values
