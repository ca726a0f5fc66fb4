// Body of the procedure archMaterializeSnapshotPickForeignJobs: the full
// snapshot backups of one subclient that wait to be chosen for a backup copy
// (materializationStatus 104, not withdrawn) and started before the time,
// newest first, with the storage policy each is recorded under and r_selected 0.
//
// Inputs: subclient, time. Output: r_archGroupId, r_jobId, r_quadrelId,
// r_startDate, r_selected.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 subclient, ?2 time.
constexpr const char* kWaitingSql =
    "SELECT S.archGrpId, S.jobId, S.quadrelId, B.servStartDate, 0 FROM JMJobSnapshotStats S"
    " JOIN JMBkpStats B ON B.jobId = S.jobId AND B.quadrelId = S.quadrelId"
    " WHERE S.appId = ?1 AND S.materializationStatus = 104 AND (S.disabled & 1) = 0 AND B.bkpLevel = 1"
    " AND B.servStartDate < ?2 ORDER BY B.servStartDate DESC, S.jobId DESC";

int archMaterializeSnapshotPickForeignJobsBody(ProcCall& call) {
    return call.yieldQuery(kWaitingSql, {call.input(0), call.input(1)});
}

const ProcRegistrar registrar("archMaterializeSnapshotPickForeignJobs", &archMaterializeSnapshotPickForeignJobsBody,
                              {kWaitingSql});

}  // namespace
}  // namespace archmgr::catalog
