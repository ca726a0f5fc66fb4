// Body of the cursor archFileForSystemState: the archive files of the newest
// job of a subclient, or of any subclient of a backup set, created at or
// before a time and holding data on the chosen copy, highest id first.
//
// Inputs: appId (0 or less: every subclient of backupsetId), backupsetId,
// beforeDate, copyPrecedence (-1 the policy's default copy, 0 any copy that is
// not transitive, else the copy of that number), includeAgedData (not 0:
// copies marked aged, flag 256, count too). The batch runs statement by
// statement: the subclients and the candidate archive-file copies go into
// temporary tables of the connection, which are emptied rather than dropped
// so that a call leaves the connection's schema as it found it.
#include <string>
#include <vector>

#include "Db/Cursor/archFileForSystemState.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "catalog/values/CopyPrecedences.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;

using archmgr::catalog::values::kDefaultCopy;

constexpr const char* kCreateAppIdListSql = "CREATE TEMP TABLE IF NOT EXISTS SystemStateAppIdList (appId INTEGER)";
constexpr const char* kCreateAFileCopySql =
    "CREATE TEMP TABLE IF NOT EXISTS SystemStateAFileCopy (id INTEGER, quadrelId INTEGER, name TEXT, "
    "archGroupId INTEGER, appId INTEGER, fileType INTEGER, cTime INTEGER, jobId INTEGER, backupLevel INTEGER, "
    "physicalSize BIGINT, archCopyId INTEGER)";
constexpr const char* kEmptyAppIdListSql = "DELETE FROM temp.SystemStateAppIdList";
constexpr const char* kEmptyAFileCopySql = "DELETE FROM temp.SystemStateAFileCopy";
constexpr const char* kOneAppSql = "INSERT INTO temp.SystemStateAppIdList (appId) SELECT ?";
constexpr const char* kBackupSetAppsSql =
    "INSERT INTO temp.SystemStateAppIdList (appId) SELECT id FROM APP_Application WHERE backupSet = ?";
// CROSS JOIN reads subclient by subclient: their jobs, the jobs' files and the
// files' copies each by index, never a whole table.
constexpr const char* kCandidatesSql =
    "INSERT INTO temp.SystemStateAFileCopy "
    "SELECT AF1.id, AF1.quadrelId, AF1.name, AF1.archGroupId, AF1.appId, AF1.fileType, AF1.cTime, AF1.jobId, "
    "AF1.backupLevel, AFC.physicalSize, AFC.archCopyId "
    "FROM (SELECT AF.* FROM temp.SystemStateAppIdList APP CROSS JOIN JMBkpStats BKP CROSS JOIN archFile AF "
    "WHERE BKP.appId = APP.appId AND BKP.status IN (1, 3, 14) "
    "AND AF.jobId = BKP.jobId AND AF.quadrelId = BKP.quadrelId "
    "AND AF.isValid = 1 AND AF.backupLevel <> 512 AND AF.cTime <= ? "
    "AND AF.name NOT IN ('', 'N/A', 'Not Named')) AF1 CROSS JOIN archFileCopy AFC "
    "WHERE AF1.id = AFC.archFileId AND AF1.quadrelId = AFC.quadrelId AND AFC.isValid > 0 AND AFC.physicalSize > 0 "
    "AND (? <> 0 OR (AFC.flags & 256) = 0)";
constexpr const char* kDefaultCopyChoiceSql =
    "SELECT AFC.jobId, AFC.quadrelId, AFC.archCopyId FROM temp.SystemStateAFileCopy AFC, archGroup AG "
    "WHERE AG.id = AFC.archGroupId AND AG.defaultCopy = AFC.archCopyId "
    "ORDER BY AFC.cTime DESC LIMIT 1";
// Transitive copies (type 5) hold nothing a restore may read.
constexpr const char* kPrecedenceChoiceSql =
    "SELECT AFC.jobId, AFC.quadrelId, AFC.archCopyId FROM temp.SystemStateAFileCopy AFC, archGroupCopy AGC "
    "WHERE AGC.id = AFC.archCopyId AND (? = 0 OR AGC.copy = ?) AND AGC.type <> 5 "
    "ORDER BY AFC.cTime DESC, AGC.copy ASC LIMIT 1";
constexpr const char* kResultSql =
    "SELECT id, quadrelId, name, appId, fileType, cTime, backupLevel, physicalSize, archGroupId, archCopyId "
    "FROM temp.SystemStateAFileCopy WHERE jobId = ? AND quadrelId = ? AND archCopyId = ? ORDER BY id DESC";

// The chosen job's rows, or none when nothing qualified.
int chooseAndList(zk::db::ProcCall& call) {
    const long long precedence = call.intInput(3);
    DBRowValues chosen;
    const int rc = precedence == kDefaultCopy
                       ? call.queryOne(kDefaultCopyChoiceSql, {}, chosen)
                       : call.queryOne(kPrecedenceChoiceSql, {precedence, precedence}, chosen);
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    if (rc != zk::db::DB_OK) return rc;
    return yieldQueryRows(call, kResultSql, chosen);
}

int archFileForSystemStateBody(zk::db::ProcCall& call) {
    const long long appId = call.intInput(0);
    for (const char* sql : {kCreateAppIdListSql, kCreateAFileCopySql, kEmptyAppIdListSql, kEmptyAFileCopySql})
        if (int rc = call.exec(sql)) return rc;
    int rc = appId > 0 ? call.exec(kOneAppSql, {appId}) : call.exec(kBackupSetAppsSql, {call.intInput(1)});
    if (rc == zk::db::DB_OK) rc = call.exec(kCandidatesSql, {call.intInput(2), call.intInput(4)});
    if (rc == zk::db::DB_OK) rc = chooseAndList(call);
    if (rc != zk::db::DB_OK) return rc;
    for (const char* sql : {kEmptyAFileCopySql, kEmptyAppIdListSql})
        if (int emptied = call.exec(sql)) return emptied;
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archFileForSystemState", &archFileForSystemStateBody,
                                      {kCreateAppIdListSql, kCreateAFileCopySql, kEmptyAppIdListSql,
                                       kEmptyAFileCopySql, kOneAppSql, kBackupSetAppsSql, kCandidatesSql,
                                       kDefaultCopyChoiceSql, kPrecedenceChoiceSql, kResultSql});

}  // namespace
}  // namespace archmgr::catalog
