// Body of the cursor ArchSetMaterializationStatusBulk: the new status,
// workflow job and disabled bits of a list of snapshot jobs, all or nothing.
//
// The list is the document <ListToUpdate> of empty Snapshotstatus elements
// (attributes QDID, JobId, MatStatus, MaterializationJobId, Disabled,
// DisabledChangeBitmask). For the delayed-catalog operation type the
// deferred-catalog statistics of the listed jobs change; for any other type
// the snapshot statistics of the listed jobs, and then those of every job
// whose prepared job is a listed one. A workflow job of 0 keeps the stored
// one; only the disabled bits under the change mask take the given bits.
//
// A failed update undoes every update of the call and yields 1; success
// yields 0. A document that cannot be read changes nothing and fails.
//
// Inputs: the document, the operation type.
#include <string>

#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kDelayedCatalog = 95;
constexpr long long kUndone = 1;

// The attributes in the order the updates take them.
enum Field { kQuadrel, kJob, kStatus, kWorkflowJob, kDisabled, kMask };

constexpr const char* kSavepointSql = "SAVEPOINT matStatusBulk";
constexpr const char* kUndoSql = "ROLLBACK TO matStatusBulk";
constexpr const char* kReleaseSql = "RELEASE matStatusBulk";

// ?1 status, ?2 workflow job, ?3 disabled bits, ?4 mask, ?5 deployment, ?6 job.
constexpr const char* kDeferredSql =
    "UPDATE JMJobSnapDeferredCatalogStats SET catalogStatus = ?1,"
    " catalogJobId = CASE WHEN ?2 = 0 THEN catalogJobId ELSE ?2 END,"
    " disabled = (disabled & ~?4) | (?3 & ?4) WHERE quadrelId = ?5 AND jobId = ?6";
constexpr const char* kSnapshotSql =
    "UPDATE JMJobSnapshotStats SET materializationStatus = ?1,"
    " materializationJobId = CASE WHEN ?2 = 0 THEN materializationJobId ELSE ?2 END,"
    " disabled = (disabled & ~?4) | (?3 & ?4) WHERE quadrelId = ?5 AND jobId = ?6";
// The same for the jobs whose prepared job is ?5/?6.
constexpr const char* kPreparedSql =
    "UPDATE JMJobSnapshotStats SET materializationStatus = ?1,"
    " materializationJobId = CASE WHEN ?2 = 0 THEN materializationJobId ELSE ?2 END,"
    " disabled = (disabled & ~?4) | (?3 & ?4)"
    " WHERE (jobId, quadrelId) IN (SELECT PJ.JobId, PJ.quadrelId FROM JMPreparedJob PJ"
    " WHERE PJ.preparedJobId = ?6 AND PJ.preparedJobQDId = ?5)";

using Rows = std::vector<std::vector<long long>>;

// Runs sql for every listed job: 0 or the first error.
int updateEach(ProcCall& call, const char* sql, const Rows& rows) {
    for (const std::vector<long long>& r : rows) {
        const int rc = call.exec(sql, {r[kStatus], r[kWorkflowJob], r[kDisabled], r[kMask], r[kQuadrel], r[kJob]});
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int updateAll(ProcCall& call, long long opType, const Rows& rows) {
    if (opType == kDelayedCatalog) return updateEach(call, kDeferredSql, rows);
    const int rc = updateEach(call, kSnapshotSql, rows);
    return rc != DB_OK ? rc : updateEach(call, kPreparedSql, rows);
}

int archSetMaterializationStatusBulkBody(ProcCall& call) {
    const auto rows = readXmlNumberRows(call.textInput(0), "ListToUpdate", "Snapshotstatus",
                                        {"QDID", "JobId", "MatStatus", "MaterializationJobId", "Disabled",
                                         "DisabledChangeBitmask"});
    if (!rows) {
        call.setError("ArchSetMaterializationStatusBulk: the list to update is not a readable document");
        return DB_BAD_CALL;
    }
    int rc = call.exec(kSavepointSql);
    if (rc != DB_OK) return rc;
    const int updated = updateAll(call, call.intInput(1), *rows);
    if (updated == DB_OK) {
        if ((rc = call.exec(kReleaseSql)) != DB_OK) return rc;
        call.yield({0LL});
        return DB_OK;
    }
    // A failure that ended the whole transaction leaves no savepoint to go
    // back to: the failure itself then goes to the caller, whose undo follows.
    if (call.exec(kUndoSql) != DB_OK || call.exec(kReleaseSql) != DB_OK) return updated;
    call.yield({kUndone});
    return DB_OK;
}

const ProcRegistrar registrar("ArchSetMaterializationStatusBulk", &archSetMaterializationStatusBulkBody,
                              {kSavepointSql, kUndoSql, kReleaseSql, kDeferredSql, kSnapshotSql, kPreparedSql});

}  // namespace
}  // namespace archmgr::catalog
