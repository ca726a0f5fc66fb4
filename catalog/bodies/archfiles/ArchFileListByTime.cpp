// Body of the procedure archFileListByTime: the archive files of the backup
// cycle current at a time, oldest first.
//
// Inputs: appId, backupSetId, instanceId, appTypeId, clientId, dataType,
// beforeTime, input8, maxNumOfAfiles, copyPrecedence, includeAgedData,
// includeReplacedIndexFiles, input13 (input8, maxNumOfAfiles and input13 are
// not read). The subclients are appId's when it is above 0, else backupSetId's
// when it is, else those of the application type on the client (of instanceId
// only when it is above 0). Data type 0 is any type; type 2 also takes
// replaced index files (34) with includeReplacedIndexFiles. The cycle starts
// with the first archive file of the job of the newest valid full (backup
// level 1) archive file created at or before beforeTime; every valid archive
// file from there to beforeTime is listed once for each copy it can be read
// from (valid, of the copy number copyPrecedence or any when 0 or less, not
// aged, flag 0x100, unless includeAgedData is above 0), lowest copy number
// first. A miss is one status row whose archFileId says why: -102 the
// subclients have no archive file, -101 no full archive file at or before the
// time, -100 nothing to list.
#include <string>

#include "Db/Proc/archFileListByTime.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "catalog/values/ArchFileTypes.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;
namespace out = zkfam::ArchFileListByTime_col;

using archmgr::catalog::values::kIndexType;
using archmgr::catalog::values::kReplacedIndexType;
using archmgr::catalog::values::kAgedCopyFlag;

enum StatusRow : long long { kNothingToList = -100, kNoCycle = -101, kNoJobs = -102 };

// CROSS JOIN keeps the subclients outside: each one's files are read by index.
constexpr const char* kFromSubclients = "FROM APP_Application APP CROSS JOIN archFile AF ON AF.appId = APP.id ";
constexpr const char* kSubclientFilter =
    "WHERE (CASE WHEN ? > 0 THEN APP.id = ? WHEN ? > 0 THEN APP.backupSet = ? "
    "ELSE APP.clientId = ? AND APP.appTypeId = ? AND (? <= 0 OR APP.instance = ?) END) ";
const std::string kSubclientFiles = std::string(kFromSubclients) + kSubclientFilter;
constexpr const char* kTypeFilter = "AND (? = 0 OR AF.fileType IN (?, ?)) ";
const std::string kAnyFileSql = "SELECT 1 " + kSubclientFiles + "LIMIT 1";
const std::string kNewestFullSql = "SELECT AF.jobId, AF.quadrelId " + kSubclientFiles + kTypeFilter +
                                   "AND AF.isValid = 1 AND AF.backupLevel = 1 AND AF.cTime <= ? "
                                   "ORDER BY AF.cTime DESC, AF.id DESC LIMIT 1";
constexpr const char* kCycleStartSql = "SELECT MIN(cTime) FROM archFile WHERE jobId = ? AND quadrelId = ?";
const std::string kCycleSql =
    std::string("SELECT AF.id, AF.name, AF.quadrelId, AF.archGroupId, AFC.archCopyId, AF.appId, AF.fileType, "
                "AF.cTime, AF.jobId, AF.backupLevel, AFC.physicalSize, AFC.logicalSize, AGC.isSnapCopy, "
                "AGC.isSnapCopy, CASE WHEN BKP.opType IN (59, 65) THEN 1 ELSE 0 END, AF.flags ") +
    kFromSubclients +
    "CROSS JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId "
    "JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId "
    "LEFT JOIN JMBkpStats BKP ON BKP.jobId = AF.jobId AND BKP.quadrelId = AF.quadrelId " +
    kSubclientFilter + kTypeFilter +
    "AND AF.isValid = 1 AND AF.cTime >= ? AND AF.cTime <= ? "
    "AND AFC.isValid > 0 AND (? > 0 OR (AFC.flags & ?) = 0) AND (? <= 0 OR AGC.copy = ?) "
    "ORDER BY AF.cTime, AF.id, AF.quadrelId, AGC.copy";

int statusRow(zk::db::ProcCall& call, long long status) {
    DBRowValues row(zkfam::ArchFileListByTime_columnCount, 0LL);
    row[out::archFileId] = status;
    row[out::name] = std::string();
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

int archFileListByTimeBody(zk::db::ProcCall& call) {
    const long long appId = call.intInput(0), backupSetId = call.intInput(1), instanceId = call.intInput(2);
    const long long dataType = call.intInput(5), beforeTime = call.intInput(6), precedence = call.intInput(9);
    const bool withReplaced = dataType == kIndexType && call.intInput(11) != 0;
    const DBRowValues subclients = {appId, appId, backupSetId, backupSetId, call.intInput(4), call.intInput(3),
                                    instanceId, instanceId};
    DBRowValues typed = subclients;
    typed.insert(typed.end(), {dataType, dataType, withReplaced ? kReplacedIndexType : dataType});

    DBRowValues found;
    int rc = call.queryOne(kAnyFileSql, subclients, found);
    if (rc == zk::db::DB_NO_DATA) return statusRow(call, kNoJobs);
    if (rc != zk::db::DB_OK) return rc;

    DBRowValues full = typed;
    full.push_back(beforeTime);
    rc = call.queryOne(kNewestFullSql, full, found);
    if (rc == zk::db::DB_NO_DATA) return statusRow(call, kNoCycle);
    if (rc != zk::db::DB_OK) return rc;
    DBRowValues start;
    rc = call.queryOne(kCycleStartSql, {found[0], found[1]}, start);
    if (rc != zk::db::DB_OK) return rc;

    DBRowValues cycle = typed;
    cycle.insert(cycle.end(), {start[0], beforeTime, call.intInput(10), kAgedCopyFlag, precedence, precedence});
    std::vector<DBRowValues> rows;
    rc = call.query(kCycleSql, cycle, rows);
    if (rc != zk::db::DB_OK) return rc;
    if (rows.empty()) return statusRow(call, kNothingToList);
    for (auto& row : rows) call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archFileListByTime", &archFileListByTimeBody,
                                      {kAnyFileSql, kNewestFullSql, kCycleStartSql, kCycleSql});

}  // namespace
}  // namespace archmgr::catalog
