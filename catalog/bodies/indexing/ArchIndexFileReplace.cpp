// Body of the cursor archIndexFileReplace: the newest valid archive file of
// data type 33 of an application (an index written to replace the index of a
// backup cycle) becomes the index of the cycle around a time stamp.
//
// The cycle is the application's valid data and index archive files (types 1
// and 2) from the newest full data archive file (type 1, backup level 1) at or
// before the time stamp up to the first full after it. Its index archive files
// become replaced indexes (34); the type-33 file takes type 2 and the time,
// job and backup level of the cycle's newest index. The job data statistics
// follow: the cycle's type-2 rows become 34 (a type-34 row that a type-2 row
// of the same job and copy would duplicate goes first), and the new index's
// job gets a type-2 row for each of its data rows (status 100 on the policy's
// default copy, 101 on the others); the copies where that job's data waits to
// be copied (101) get a row for the new index.
//
// Inputs: application, time stamp, modification time. Output: one row, the
// new index's archive file id (0 when the application has no type-33 archive
// file: nothing changes) and 0. A cycle without an index archive file has
// nothing to replace and fails with 100, changing nothing; the first
// statement that fails ends the body with its error, and the savepoint undoes
// what it had done.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kWaitingIndexSql =
    "SELECT F.id, F.quadrelId, COALESCE((SELECT G.defaultCopy FROM archGroup G WHERE G.id = F.archGroupId), 0)"
    " FROM archFile F WHERE F.appId = ? AND F.fileType = 33 AND F.isValid = 1 ORDER BY F.cTime DESC LIMIT 1";

// The cycle's archive files as they were before the replacement. The table
// belongs to the connection and is emptied, not dropped, so that the
// connection's schema stays as it is.
constexpr const char* kCreateCycleSql =
    "CREATE TEMP TABLE IF NOT EXISTS IndexCycleAFile (id INTEGER, quadrelId INTEGER, archGroupId INTEGER,"
    " fileType INTEGER, cTime INTEGER, jobId INTEGER, backupLevel INTEGER)";
constexpr const char* kEmptyCycleSql = "DELETE FROM temp.IndexCycleAFile";
constexpr const char* kFillCycleSql =
    "INSERT INTO temp.IndexCycleAFile SELECT id, quadrelId, archGroupId, fileType, cTime, jobId, backupLevel"
    " FROM archFile WHERE appId = ? AND fileType IN (1, 2) AND isValid = 1";
constexpr const char* kCycleStartSql =
    "SELECT COALESCE(MAX(cTime), 0) FROM temp.IndexCycleAFile WHERE fileType = 1 AND backupLevel = 1 AND cTime <= ?";
constexpr const char* kDropBeforeSql = "DELETE FROM temp.IndexCycleAFile WHERE cTime < ?";
constexpr const char* kCycleEndSql =
    "SELECT COALESCE(MIN(cTime), 0) FROM temp.IndexCycleAFile WHERE fileType = 1 AND backupLevel = 1 AND cTime > ?";
constexpr const char* kDropFromSql = "DELETE FROM temp.IndexCycleAFile WHERE cTime >= ?";
constexpr const char* kNewestIndexSql =
    "SELECT cTime, jobId, backupLevel FROM temp.IndexCycleAFile WHERE fileType = 2 ORDER BY cTime DESC LIMIT 1";

constexpr const char* kRetireIndexesSql =
    "UPDATE archFile SET fileType = 34 WHERE fileType = 2"
    " AND (id, quadrelId) IN (SELECT id, quadrelId FROM temp.IndexCycleAFile)";
constexpr const char* kMakeIndexSql =
    "UPDATE archFile SET fileType = 2, cTime = ?, jobId = ?, backupLevel = ? WHERE id = ? AND quadrelId = ?";

constexpr const char* kDropRetiredStatsSql =
    "DELETE FROM JMJobDataStats WHERE dataType = 34"
    " AND (jobId, archGrpId, quadrelId) IN (SELECT jobId, archGroupId, quadrelId FROM temp.IndexCycleAFile)"
    " AND EXISTS (SELECT 1 FROM JMJobDataStats S WHERE S.jobId = JMJobDataStats.jobId"
    " AND S.archGrpCopyId = JMJobDataStats.archGrpCopyId AND S.dataType = 2 AND S.quadrelId = JMJobDataStats.quadrelId)";
constexpr const char* kRetireStatsSql =
    "UPDATE JMJobDataStats SET dataType = 34 WHERE dataType = 2"
    " AND (jobId, archGrpId, quadrelId) IN (SELECT jobId, archGroupId, quadrelId FROM temp.IndexCycleAFile)";
// ?1 job, ?2 deployment, ?3 the policy's default copy, ?4 modification time.
constexpr const char* kAddIndexStatsSql =
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, disabled, appId, quadrelId,"
    " retentionFlags, modifiedTime, jobSelectionTime, auxCopyStatus, unCompSize)"
    " SELECT A.jobId, A.archGrpId, A.archGrpCopyId, B.fileType, A.opType,"
    " CASE WHEN A.archGrpCopyId = ?3 THEN 100 ELSE 101 END, A.disabled, A.appId, A.quadrelId, A.retentionFlags, ?4, ?4,"
    " CASE WHEN A.archGrpCopyId = ?3 THEN 100 ELSE 101 END, -1"
    " FROM JMJobDataStats A, temp.IndexCycleAFile B WHERE A.jobId = ?1 AND A.dataType = 1 AND A.quadrelId = ?2"
    " AND (A.disabled & 256) = 0 AND B.jobId = ?1 AND B.quadrelId = ?2 AND B.fileType = 2"
    " AND A.archGrpId = B.archGroupId";
// ?1 the new index, ?2 deployment, ?3 modification time, ?4 job.
constexpr const char* kAddIndexCopiesSql =
    "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum, modifiedTime, unCompSize)"
    " SELECT ?1, ?2, archGrpCopyId, 0, 1, ?3, -1 FROM JMJobDataStats WHERE jobId = ?4 AND dataType = 1"
    " AND quadrelId = ?2 AND status = 101 AND (disabled & 256) = 0";

enum Input { kAppId, kTimeStamp, kModifiedTime };

struct WaitingIndex {
    DBValue id, quadrelId, defaultCopy;
};

// One number that a query answers in its first column.
int queryNumber(ProcCall& call, const char* sql, const DBRowValues& params, long long& value) {
    DBRowValues row;
    const int rc = call.queryOne(sql, params, row);
    if (rc == DB_OK) value = asInt64(row[0]);
    return rc;
}

// Keeps in the cycle table only the cycle around the time stamp.
int gatherCycle(ProcCall& call) {
    int rc;
    if ((rc = call.exec(kCreateCycleSql)) != DB_OK || (rc = call.exec(kEmptyCycleSql)) != DB_OK ||
        (rc = call.exec(kFillCycleSql, {call.input(kAppId)})) != DB_OK)
        return rc;
    long long start = 0, end = 0;
    if ((rc = queryNumber(call, kCycleStartSql, {call.input(kTimeStamp)}, start)) != DB_OK) return rc;
    if (start > 0 && (rc = call.exec(kDropBeforeSql, {start})) != DB_OK) return rc;
    if ((rc = queryNumber(call, kCycleEndSql, {call.input(kTimeStamp)}, end)) != DB_OK) return rc;
    if (end > 0 && (rc = call.exec(kDropFromSql, {end})) != DB_OK) return rc;
    return DB_OK;
}

int replaceIndex(ProcCall& call, const WaitingIndex& waiting) {
    int rc = gatherCycle(call);
    if (rc != DB_OK) return rc;
    DBRowValues newest;  // cTime, jobId, backupLevel
    if ((rc = call.queryOne(kNewestIndexSql, {}, newest)) == DB_NO_DATA) {
        call.setError("the backup cycle around the time stamp has no index archive file to replace");
        return rc;
    }
    if (rc != DB_OK) return rc;
    const DBValue& modifiedTime = call.input(kModifiedTime);
    const DBValue& jobId = newest[1];
    const std::vector<std::pair<const char*, DBRowValues>> steps = {
        {kRetireIndexesSql, {}},
        {kMakeIndexSql, {newest[0], jobId, newest[2], waiting.id, waiting.quadrelId}},
        {kDropRetiredStatsSql, {}},
        {kRetireStatsSql, {}},
        {kAddIndexStatsSql, {jobId, waiting.quadrelId, waiting.defaultCopy, modifiedTime}},
        {kAddIndexCopiesSql, {waiting.id, waiting.quadrelId, modifiedTime, jobId}},
    };
    for (const auto& [sql, params] : steps)
        if ((rc = call.exec(sql, params)) != DB_OK) return rc;
    return call.exec(kEmptyCycleSql);
}

int archIndexFileReplaceBody(ProcCall& call) {
    DBRowValues row;
    int rc = call.queryOne(kWaitingIndexSql, {call.input(kAppId)}, row);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    if (rc == DB_NO_DATA || asInt64(row[0]) <= 0) {
        call.yield({0LL, 0LL});
        return DB_OK;
    }
    const WaitingIndex waiting{row[0], row[1], row[2]};
    if ((rc = replaceIndex(call, waiting)) != DB_OK) return rc;
    call.yield({waiting.id, 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archIndexFileReplace", &archIndexFileReplaceBody,
                              {kWaitingIndexSql, kCreateCycleSql, kEmptyCycleSql, kFillCycleSql, kCycleStartSql,
                               kDropBeforeSql, kCycleEndSql, kDropFromSql, kNewestIndexSql, kRetireIndexesSql,
                               kMakeIndexSql, kDropRetiredStatsSql, kRetireStatsSql, kAddIndexStatsSql,
                               kAddIndexCopiesSql});

}  // namespace
}  // namespace archmgr::catalog
