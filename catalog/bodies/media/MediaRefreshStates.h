#pragma once
#include "catalog/values/CopyTypes.h"
// The states of a volume in archMediaRefreshVolume, which the media refresh
// bodies move it through: qualification marks it qualified, adding its
// archive-file copies to the transitive copy marks it added, and moving the
// refreshed chunks back to its copy marks it refreshed. A qualified volume
// that was skipped stays qualified and is tried again by the next job.
namespace archmgr::catalog::mediarefresh {

constexpr int kQualified = 1;
constexpr int kAdded = 2;
constexpr int kRefreshed = 3;

// The copy type of a transitive copy.
using archmgr::catalog::values::kTransitiveCopyType;

}  // namespace archmgr::catalog::mediarefresh
