// Body of the cursor archFileTypeOnCopyByJob: on which policy copies and with
// which file types a job's data lies.
//
// Inputs: job id, deployment id. One row per (policy, copy, file type) of the
// job's archive files that have data on the copy (a physical size above 0, or
// archive-file flag 2), with the highest validity and the summed physical
// size; then, for each inline copy (copy flag 1024), a row with validity 0 and
// size 0 for every file type of the policy that the copy lacks. No order.
#include <utility>
#include <vector>

#include "Db/Cursor/archFileTypeOnCopyByJob.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kJobId, kQuadrelId };

// Work tables of the connection, emptied rather than dropped so that the
// connection's schema stays as it is.
constexpr const char* kCreateCopyTypesSql =
    "CREATE TEMP TABLE IF NOT EXISTS JobCopyFileType (archGroupId INTEGER, copyId INTEGER, copyFlags INTEGER,"
    " fileType INTEGER, isValid INTEGER, physicalSize BIGINT)";
constexpr const char* kCreateTypesSql =
    "CREATE TEMP TABLE IF NOT EXISTS JobFileType (archGroupId INTEGER, fileType INTEGER)";
constexpr const char* kEmptyCopyTypesSql = "DELETE FROM temp.JobCopyFileType";
constexpr const char* kEmptyTypesSql = "DELETE FROM temp.JobFileType";

constexpr const char* kFillCopyTypesSql =
    "INSERT INTO temp.JobCopyFileType"
    " SELECT A.archGroupId, B.archCopyId, (SELECT flags FROM archGroupCopy WHERE id = B.archCopyId),"
    " A.fileType, MAX(B.isValid), SUM(B.physicalSize)"
    " FROM archFile AS A, archFileCopy AS B"
    " WHERE A.id = B.archFileId AND A.quadrelId = ? AND B.quadrelId = ?"
    " AND A.jobId = ? AND (B.physicalSize > 0 OR (A.flags & 2) <> 0)"
    " GROUP BY A.archGroupId, B.archCopyId, A.fileType";
constexpr const char* kFillTypesSql =
    "INSERT INTO temp.JobFileType SELECT DISTINCT archGroupId, fileType FROM temp.JobCopyFileType";
constexpr const char* kAddInlineGapsSql =
    "INSERT INTO temp.JobCopyFileType"
    " SELECT A.archGroupId, A.copyId, A.copyFlags, B.fileType, 0, 0"
    " FROM temp.JobCopyFileType A, temp.JobFileType B"
    " WHERE (A.copyFlags & 1024) <> 0 AND A.archGroupId = B.archGroupId AND NOT EXISTS ("
    " SELECT * FROM temp.JobCopyFileType WHERE copyId = A.copyId AND fileType = B.fileType)";
constexpr const char* kResultSql =
    "SELECT DISTINCT archGroupId, copyId, (copyFlags & 1024), fileType, isValid, physicalSize"
    " FROM temp.JobCopyFileType";

int emptyWorkTables(ProcCall& call) {
    int rc = call.exec(kEmptyTypesSql);
    return rc != DB_OK ? rc : call.exec(kEmptyCopyTypesSql);
}

int archFileTypeOnCopyByJobBody(ProcCall& call) {
    const DBValue quadrelId = call.input(kQuadrelId);
    int rc;
    if ((rc = call.exec(kCreateTypesSql)) != DB_OK || (rc = call.exec(kCreateCopyTypesSql)) != DB_OK ||
        (rc = emptyWorkTables(call)) != DB_OK ||
        (rc = call.exec(kFillCopyTypesSql, {quadrelId, quadrelId, call.input(kJobId)})) != DB_OK ||
        (rc = call.exec(kFillTypesSql)) != DB_OK || (rc = call.exec(kAddInlineGapsSql)) != DB_OK)
        return rc;
    std::vector<DBRowValues> rows;
    if ((rc = call.query(kResultSql, {}, rows)) != DB_OK || (rc = emptyWorkTables(call)) != DB_OK) return rc;
    for (auto& row : rows) call.yield(std::move(row));
    return DB_OK;
}

const ProcRegistrar registrar("archFileTypeOnCopyByJob", &archFileTypeOnCopyByJobBody,
                              {kCreateCopyTypesSql, kCreateTypesSql, kEmptyCopyTypesSql, kEmptyTypesSql,
                               kFillCopyTypesSql, kFillTypesSql, kAddInlineGapsSql, kResultSql});

}  // namespace
}  // namespace archmgr::catalog
