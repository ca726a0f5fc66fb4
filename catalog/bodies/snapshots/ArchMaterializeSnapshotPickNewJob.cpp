// Body of the procedure archMaterializeSnapshotPickNewJob: a new snapshot job
// of the local deployment is recorded as waiting to be chosen (104) for the
// backup copy of its subclient's storage policy. A job already recorded stays
// as it is. The application type, backup level, cycle and time are the
// caller's; the walk of the picker decides later which jobs are chosen.
//
// Inputs: job, subclient, application type, start, backup level, full cycle,
// time. Output: retVal, 0, or 1 when nothing was recorded (the job is known,
// or the subclient is not).
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kNotRecorded = 1;

// ?1 job, ?2 subclient.
constexpr const char* kRecordSql =
    "INSERT OR IGNORE INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, disabled,"
    " materializationJobId, appId, archGrpId, unPickReason, flags)"
    " SELECT ?1, 2, 104, 0, 0, id, dataArchGrpID, 0, 0 FROM APP_Application WHERE id = ?2";

int archMaterializeSnapshotPickNewJobBody(ProcCall& call) {
    if (const int rc = call.exec(kRecordSql, {call.input(0), call.input(1)}); rc != DB_OK) return rc;
    call.yield({call.changes() > 0 ? 0LL : kNotRecorded});
    return DB_OK;
}

const ProcRegistrar registrar("archMaterializeSnapshotPickNewJob", &archMaterializeSnapshotPickNewJobBody,
                              {kRecordSql});

}  // namespace
}  // namespace archmgr::catalog
