// Body of the procedure archFileLastIndexOfInstance: the newest archive file of
// a file type among the subclients of one instance of an application type on a
// client, created at or before a time, on a copy it can be read from.
//
// Inputs: clientId, appTypeId, instanceId, fileType, time (below 1: no
// limit), copyPrecedence (the copy number; 0 or less any copy),
// includeAgedData (above 0: copies marked aged, flag 0x100, count too). One
// row; its r_errorCode: 0 with the archive file, its copy (lowest copy number
// first) and its subclient's names; 40 the instance has no subclient; 43 no
// valid archive file of the type at or before the time; 46 none of those has a
// readable copy. The client, type and instance names come with every code.
#include <string>

#include "Db/Proc/archFileLastIndexOfInstance.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;
namespace out = zkfam::ArchFileLastIndexOfInstance_col;

using archmgr::catalog::values::kAgedCopyFlag;

enum ErrorCode : long long { kNoSubclient = 40, kNoneBeforeTime = 43, kNoReadableCopy = 46 };

constexpr const char* kNamesSql =
    "SELECT COALESCE((SELECT name FROM APP_Client WHERE id = ?), ''), "
    "COALESCE((SELECT name FROM APP_uAGType WHERE type = ?), ''), "
    "COALESCE((SELECT name FROM APP_InstanceName WHERE id = ?), '')";
constexpr const char* kSubclientSql =
    "SELECT 1 FROM APP_Application WHERE clientId = ? AND appTypeId = ? AND instance = ? LIMIT 1";
constexpr const char* kInstanceFiles =
    "FROM APP_Application APP JOIN archFile AF ON AF.appId = APP.id ";
constexpr const char* kFileFilter =
    "WHERE APP.clientId = ? AND APP.appTypeId = ? AND APP.instance = ? AND AF.fileType = ? "
    "AND (? < 1 OR AF.cTime <= ?) AND AF.isValid = 1 ";
const std::string kAnyValidSql = std::string("SELECT 1 ") + kInstanceFiles + kFileFilter + "LIMIT 1";
const std::string kNewestReadableSql =
    std::string("SELECT AF.id, AF.quadrelId, AF.archGroupId, AFC.archCopyId, AF.fileType, AF.cTime, AF.jobId, "
                "AF.backupLevel, AF.appId, APP.backupSet, APP.subclientName, COALESCE(B.name, '') ") +
    kInstanceFiles +
    "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId "
    "JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId "
    "LEFT JOIN APP_BackupSetName B ON B.id = APP.backupSet " +
    kFileFilter +
    "AND AFC.isValid > 0 AND (? > 0 OR (AFC.flags & ?) = 0) AND (? <= 0 OR AGC.copy = ?) "
    "ORDER BY AF.cTime DESC, AF.id DESC, AGC.copy LIMIT 1";

DBRowValues emptyRow() {
    DBRowValues row(zkfam::ArchFileLastIndexOfInstance_columnCount, 0LL);
    for (size_t name = out::r_subclientName; name <= out::r_clientName; ++name) row[name] = std::string();
    return row;
}

int archFileLastIndexOfInstanceBody(zk::db::ProcCall& call) {
    const DBRowValues instance = {call.intInput(0), call.intInput(1), call.intInput(2)};
    DBRowValues row = emptyRow();
    DBRowValues names;
    int rc = call.queryOne(kNamesSql, instance, names);
    if (rc != zk::db::DB_OK) return rc;
    row[out::r_clientName] = names[0];
    row[out::r_appTypeName] = names[1];
    row[out::r_instanceName] = names[2];
    auto answer = [&](long long code) {
        row[out::r_errorCode] = code;
        call.yield(std::move(row));
        return zk::db::DB_OK;
    };

    DBRowValues found;
    rc = call.queryOne(kSubclientSql, instance, found);
    if (rc == zk::db::DB_NO_DATA) return answer(kNoSubclient);
    if (rc != zk::db::DB_OK) return rc;

    DBRowValues params = instance;
    params.insert(params.end(), {call.intInput(3), call.intInput(4), call.intInput(4)});
    DBRowValues readable = params;
    readable.insert(readable.end(), {call.intInput(6), kAgedCopyFlag, call.intInput(5), call.intInput(5)});
    rc = call.queryOne(kNewestReadableSql, readable, found);
    if (rc == zk::db::DB_OK) {
        const int columns[] = {out::r_afileId, out::r_quadrelId,   out::r_agroupId, out::r_copyId,
                               out::r_fileType, out::r_createTime, out::r_jobId,    out::r_backupLevel,
                               out::r_appId,   out::r_backupSetId, out::r_subclientName, out::r_backupSetName};
        for (size_t i = 0; i < found.size(); ++i) row[columns[i]] = found[i];
        return answer(0);
    }
    if (rc != zk::db::DB_NO_DATA) return rc;
    rc = call.queryOne(kAnyValidSql, params, found);
    if (rc == zk::db::DB_NO_DATA) return answer(kNoneBeforeTime);
    if (rc != zk::db::DB_OK) return rc;
    return answer(kNoReadableCopy);
}

const zk::db::ProcRegistrar registrar("archFileLastIndexOfInstance", &archFileLastIndexOfInstanceBody,
                                      {kNamesSql, kSubclientSql, kAnyValidSql, kNewestReadableSql});

}  // namespace
}  // namespace archmgr::catalog
