// Body of the cursor ArchGetMySQLLogArchFilesByTimeAndInstance: the log
// archive files of every subclient of a MySQL instance within a time window.
//
// Inputs: instance id, from time, to time (0: no upper bound), include-aged
// (not read). Rows: errorCode 0 and whereReturned 0 before each valid archive
// file of type 4 of the instance's subclients created within the window,
// except those with a copy of both sizes 0 that the job's data statistics
// record with status 100 on that copy; no order. An instance without
// subclients yields the one error row (1, 1, then zeros and an empty name).
#include <utility>
#include <vector>

#include "Db/Cursor/ArchGetMySQLLogArchFilesByTimeAndInstance.h"
#include "catalog/values/Times.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kInstanceId, kFromTime, kToTime };
using archmgr::catalog::values::kLatestTime;
constexpr long long kNoSubclients = 1;
constexpr long long kWhereNoSubclients = 1;

// Work tables of the connection, emptied rather than dropped so that the
// connection's schema stays as it is.
constexpr const char* kCreateAppsSql = "CREATE TEMP TABLE IF NOT EXISTS MySQLInstanceAppIds (AppId INTEGER)";
constexpr const char* kCreateLogFilesSql =
    "CREATE TEMP TABLE IF NOT EXISTS MySQLLogAFs (quadrelId INTEGER, AFId INTEGER)";
constexpr const char* kEmptyAppsSql = "DELETE FROM temp.MySQLInstanceAppIds";
constexpr const char* kEmptyLogFilesSql = "DELETE FROM temp.MySQLLogAFs";

constexpr const char* kFillAppsSql =
    "INSERT INTO temp.MySQLInstanceAppIds SELECT id FROM APP_Application WHERE instance = ?";
constexpr const char* kCountAppsSql = "SELECT COUNT(*) FROM temp.MySQLInstanceAppIds";
constexpr const char* kFillLogFilesSql =
    "INSERT INTO temp.MySQLLogAFs SELECT AF.quadrelId, AF.id"
    " FROM temp.MySQLInstanceAppIds APPS INNER JOIN archFile AF ON APPS.AppId = AF.appId"
    " WHERE AF.cTime >= ? AND AF.cTime <= ? AND AF.isValid = 1 AND AF.fileType = 4";
constexpr const char* kDropEmptyCopiesSql =
    "DELETE FROM temp.MySQLLogAFs WHERE EXISTS (SELECT 1"
    " FROM archFile AF"
    " INNER JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId"
    " AND AFC.physicalSize = 0 AND AFC.logicalSize = 0"
    " INNER JOIN JMJobDataStats JDS ON JDS.status = 100 AND JDS.jobId = AF.jobId AND JDS.dataType = AF.fileType"
    " AND JDS.archGrpCopyId = AFC.archCopyId AND JDS.quadrelId = AFC.quadrelId"
    " WHERE AF.id = MySQLLogAFs.AFId AND AF.quadrelId = MySQLLogAFs.quadrelId)";
constexpr const char* kResultSql =
    "SELECT 0, 0, AF.id, AF.name, AF.quadrelId, AF.archGroupId, AF.fileType, AF.cTime, AF.jobId, AF.appId,"
    " AF.backupLevel FROM temp.MySQLLogAFs LAFS"
    " INNER JOIN archFile AF ON AF.quadrelId = LAFS.quadrelId AND AF.id = LAFS.AFId";

int emptyWorkTables(ProcCall& call) {
    int rc = call.exec(kEmptyAppsSql);
    return rc != DB_OK ? rc : call.exec(kEmptyLogFilesSql);
}

int yieldLogFiles(ProcCall& call, long long toTime) {
    int rc;
    if ((rc = call.exec(kFillLogFilesSql, {call.input(kFromTime), toTime})) != DB_OK ||
        (rc = call.exec(kDropEmptyCopiesSql)) != DB_OK)
        return rc;
    std::vector<DBRowValues> rows;
    if ((rc = call.query(kResultSql, {}, rows)) != DB_OK) return rc;
    for (auto& row : rows) call.yield(std::move(row));
    return DB_OK;
}

int archGetMySQLLogArchFilesByTimeAndInstanceBody(ProcCall& call) {
    const long long toTime = call.intInput(kToTime) == 0 ? kLatestTime : call.intInput(kToTime);
    int rc;
    DBRowValues count;
    if ((rc = call.exec(kCreateAppsSql)) != DB_OK || (rc = call.exec(kCreateLogFilesSql)) != DB_OK ||
        (rc = emptyWorkTables(call)) != DB_OK || (rc = call.exec(kFillAppsSql, {call.input(kInstanceId)})) != DB_OK ||
        (rc = call.queryOne(kCountAppsSql, {}, count)) != DB_OK)
        return rc;
    if (asInt64(count[0]) == 0)
        call.yield({kNoSubclients, kWhereNoSubclients, 0LL, std::string(), 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL});
    else if ((rc = yieldLogFiles(call, toTime)) != DB_OK)
        return rc;
    return emptyWorkTables(call);
}

const ProcRegistrar registrar("ArchGetMySQLLogArchFilesByTimeAndInstance",
                              &archGetMySQLLogArchFilesByTimeAndInstanceBody,
                              {kCreateAppsSql, kCreateLogFilesSql, kEmptyAppsSql, kEmptyLogFilesSql, kFillAppsSql,
                               kCountAppsSql, kFillLogFilesSql, kDropEmptyCopiesSql, kResultSql});

}  // namespace
}  // namespace archmgr::catalog
