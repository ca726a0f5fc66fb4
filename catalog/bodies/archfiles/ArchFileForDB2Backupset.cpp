// Body of the procedure archFileForDB2Backupset: the archive files of the DB2
// backup images of one instance and backup set.
//
// Inputs: client id, application type, instance id, backup set id, copy
// precedence, include-aged, option. One row per valid data archive file (file
// type 1) of the subclients of that client, type, instance and backup set,
// newest first, on the copy to read it from: the valid copy whose number is
// the copy precedence, or the lowest-numbered valid copy when it is 0 or
// less; aged copies (flag 0x100) count only with include-aged above 0. Each
// row counts one stream; r_initFrom is the job's, r_attributes 0 (the
// catalogue keeps no image attributes). The option changes nothing here.
#include <string>

#include "Db/Proc/archFileForDB2Backupset.h"
#include "catalog/bodies/copies/ReadCopy.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kClientId, kAppTypeId, kInstanceId, kBackupSetId, kCopyPrecedence, kIncludeAged };

const std::string kImageFilesSql =
    std::string(
        "SELECT AF.id, AF.quadrelId, AF.name, AF.cTime, AF.backupLevel, 1, COALESCE(JS.initFrom, 0), 0, AFC.flags,"
        " AGC.copy, AFC.physicalSize"
        " FROM APP_Application APP"
        " JOIN archFile AF ON AF.appId = APP.id"
        " JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId"
        " JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId"
        " LEFT JOIN JMBkpStats JS ON JS.jobId = AF.jobId AND JS.quadrelId = AF.quadrelId"
        " WHERE APP.clientId = ? AND APP.appTypeId = ? AND APP.instance = ? AND APP.backupSet = ?"
        " AND AF.fileType = 1 AND AF.isValid = 1 AND ") +
    kReadCopyCondition + " ORDER BY AF.cTime DESC, AF.id";

int archFileForDB2BackupsetBody(ProcCall& call) {
    const DBValue& includeAged = call.input(kIncludeAged);
    const DBValue& precedence = call.input(kCopyPrecedence);
    return yieldQueryRows(call, kImageFilesSql.c_str(),
                          {call.input(kClientId), call.input(kAppTypeId), call.input(kInstanceId),
                           call.input(kBackupSetId), includeAged, precedence, precedence});
}

const ProcRegistrar registrar("archFileForDB2Backupset", &archFileForDB2BackupsetBody, {kImageFilesSql});

}  // namespace
}  // namespace archmgr::catalog
