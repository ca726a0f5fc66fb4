#pragma once
// The retention days of an extended aging rule without an end, and the
// refusals of an update that would shorten what a WORM copy keeps.
namespace archmgr::catalog::values {

constexpr int kWithoutEnd = -1;
constexpr int kWormLessRetention = 93;  // a rule would keep data for fewer days
constexpr int kWormFewerJobs = 94;      // a rule would be dropped

}  // namespace archmgr::catalog::values
