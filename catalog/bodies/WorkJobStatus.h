#pragma once
// The job status that the work-row bodies of chunk-handler jobs give their
// completion checks: work remains while some row still waits for a reader,
// is held by one or failed; the job is done once every row is through.
namespace archmgr::catalog::workjobstatus {

constexpr long long kWorkRemains = 3;
constexpr long long kJobDone = 4;

}  // namespace archmgr::catalog::workjobstatus
