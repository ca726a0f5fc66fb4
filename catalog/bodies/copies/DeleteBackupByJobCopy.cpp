// Body of the procedure deleteBackupByJobCopy: removes one backup job from one
// copy, that is the job's data statistics rows on the copy and the copy's
// records of the job's archive files. A job that is not on the copy leaves
// nothing to remove and succeeds.
//
// Inputs: jobId, quadrelId, copyId. Output: retVal 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kDeleteFileCopiesSql =
    "DELETE FROM archFileCopy WHERE archCopyId = ? AND quadrelId = ?"
    " AND archFileId IN (SELECT id FROM archFile WHERE jobId = ? AND quadrelId = ?)";
constexpr const char* kDeleteJobCopySql =
    "DELETE FROM JMJobDataStats WHERE archGrpCopyId = ? AND jobId = ? AND quadrelId = ?";

int deleteBackupByJobCopyBody(ProcCall& call) {
    const DBValue& jobId = call.input(0);
    const DBValue& quadrelId = call.input(1);
    const DBValue& copyId = call.input(2);
    if (int rc = call.exec(kDeleteFileCopiesSql, {copyId, quadrelId, jobId, quadrelId}); rc != DB_OK) return rc;
    if (int rc = call.exec(kDeleteJobCopySql, {copyId, jobId, quadrelId}); rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("deleteBackupByJobCopy", &deleteBackupByJobCopyBody,
                              {kDeleteFileCopiesSql, kDeleteJobCopySql});

}  // namespace
}  // namespace archmgr::catalog
