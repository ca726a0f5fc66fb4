// Bodies of the procedures that list the snapshot jobs due for a workflow:
//
// - archGetJobsToDeferredCatalog (inputs: storage policy, the most jobs to
//   list, 0 or fewer for all; the catalog job, 0 for any): the policy's jobs
//   that wait for their deferred catalog (status 101 to 103, not withdrawn),
//   oldest first, with the policy's catalog source copy (0: its default
//   snapshot copy). Output columns: errorCode (0), quadrelId, jobId,
//   archgroupId, copyId, appId, catalogStatus, catalogJobId.
// - archGetVSAChildJobsToCatalog and archGetVSAChildJobsToMaterialize
//   (inputs: the virtual-server job and its deployment): its child jobs that
//   still wait for their deferred catalog, or for their backup copy (status
//   101 to 104), not withdrawn. Output columns: o_childJobId, o_quadrelId.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kJobsToCatalogSql =
    "SELECT 0, S.quadrelId, S.jobId, S.archGrpId, COALESCE(P.sourceCopyId, 0), S.appId, S.catalogStatus,"
    " S.catalogJobId FROM JMJobSnapDeferredCatalogStats S"
    " LEFT JOIN ArchDeferredCatalogProp P ON P.archGroupId = S.archGrpId"
    " WHERE S.archGrpId = ?1 AND S.catalogStatus IN (101, 102, 103) AND (S.disabled & 1) = 0"
    " AND (?3 = 0 OR S.catalogJobId = ?3)"
    " ORDER BY S.jobId, S.quadrelId LIMIT CASE WHEN ?2 > 0 THEN ?2 ELSE -1 END";

constexpr const char* kChildrenToCatalogSql =
    "SELECT L.childJobId, L.quadrelId FROM JMJobDataLink L"
    " JOIN JMJobSnapDeferredCatalogStats S ON S.jobId = L.childJobId AND S.quadrelId = L.quadrelId"
    " WHERE L.quadrelId = ?2 AND L.parentJobId = ?1 AND S.catalogStatus IN (101, 102, 103) AND (S.disabled & 1) = 0"
    " ORDER BY L.childJobId";

constexpr const char* kChildrenToMaterializeSql =
    "SELECT L.childJobId, L.quadrelId FROM JMJobDataLink L"
    " JOIN JMJobSnapshotStats S ON S.jobId = L.childJobId AND S.quadrelId = L.quadrelId"
    " WHERE L.quadrelId = ?2 AND L.parentJobId = ?1 AND S.materializationStatus IN (101, 102, 103, 104)"
    " AND (S.disabled & 1) = 0 ORDER BY L.childJobId";

int archGetJobsToDeferredCatalogBody(ProcCall& call) {
    return call.yieldQuery(kJobsToCatalogSql, {call.input(0), call.input(1), call.input(2)});
}
int archGetVSAChildJobsToCatalogBody(ProcCall& call) {
    return call.yieldQuery(kChildrenToCatalogSql, {call.input(0), call.input(1)});
}
int archGetVSAChildJobsToMaterializeBody(ProcCall& call) {
    return call.yieldQuery(kChildrenToMaterializeSql, {call.input(0), call.input(1)});
}

const ProcRegistrar jobsToCatalog("archGetJobsToDeferredCatalog", &archGetJobsToDeferredCatalogBody,
                                  {kJobsToCatalogSql});
const ProcRegistrar childrenToCatalog("archGetVSAChildJobsToCatalog", &archGetVSAChildJobsToCatalogBody,
                                      {kChildrenToCatalogSql});
const ProcRegistrar childrenToMaterialize("archGetVSAChildJobsToMaterialize", &archGetVSAChildJobsToMaterializeBody,
                                          {kChildrenToMaterializeSql});

}  // namespace
}  // namespace archmgr::catalog
