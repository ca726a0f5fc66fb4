// Bodies of the procedures archMaterializeCheckJobValidity and
// archDeferredCatalogCheckJobValidity: whether a picked snapshot job may still
// be copied to media, or cataloged. The policy's snapshot properties must have
// the workflow's bit set (1 backup copy, 2 deferred catalog), else status 5;
// the job must still wait in the workflow's job table and not be withdrawn
// (disabled bit 1), else status 2; otherwise it is valid (1).
//
// Inputs: job, deployment, storage policy. Outputs: o_retCode (0),
// o_validStatus.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kValid = 1, kNotPicked = 2, kWorkflowOff = 5;

// ?1 storage policy.
constexpr const char* kPropSql = "SELECT enabled FROM archMaterializeSnapshotProp WHERE archGroupId = ?1";
// ?1 job, ?2 deployment.
constexpr const char* kMediaJobSql =
    "SELECT 1 FROM JMJobSnapshotStats WHERE jobId = ?1 AND quadrelId = ?2"
    " AND materializationStatus IN (101, 102, 103, 104) AND (disabled & 1) = 0";
constexpr const char* kCatalogJobSql =
    "SELECT 1 FROM JMJobSnapDeferredCatalogStats WHERE jobId = ?1 AND quadrelId = ?2"
    " AND catalogStatus IN (101, 102, 103) AND (disabled & 1) = 0";

int checkJob(ProcCall& call, long long workflowBit, const char* jobSql) {
    DBRowValues row;
    int rc = call.queryOne(kPropSql, {call.input(2)}, row);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    long long status = kWorkflowOff;
    if (rc == DB_OK && (asInt64(row[0]) & workflowBit) != 0) {
        rc = call.queryOne(jobSql, {call.input(0), call.input(1)}, row);
        if (rc != DB_OK && rc != DB_NO_DATA) return rc;
        status = rc == DB_OK ? kValid : kNotPicked;
    }
    call.yield({0LL, status});
    return DB_OK;
}

int archMaterializeCheckJobValidityBody(ProcCall& call) { return checkJob(call, 1, kMediaJobSql); }
int archDeferredCatalogCheckJobValidityBody(ProcCall& call) { return checkJob(call, 2, kCatalogJobSql); }

const ProcRegistrar media("archMaterializeCheckJobValidity", &archMaterializeCheckJobValidityBody,
                          {kPropSql, kMediaJobSql});
const ProcRegistrar catalog("archDeferredCatalogCheckJobValidity", &archDeferredCatalogCheckJobValidityBody,
                            {kPropSql, kCatalogJobSql});

}  // namespace
}  // namespace archmgr::catalog
