// Body of the procedure archGetDB2LogByLogNumber: the archive files of DB2
// archived logs that hold a log number.
//
// Inputs: deployment id, client id, instance id, backup set id, archive name,
// log number, copy precedence, include-aged. One row per valid archive file of
// the deployment and of the subclients of that client, instance and backup set
// whose recorded log range holds the number (and whose name begins with the
// archive name when that is not empty), oldest first, on the copy to read it
// from: the valid copy whose number is the copy precedence, or the
// lowest-numbered valid copy when it is 0 or less; aged copies (flag 0x100)
// count only with include-aged above 0. The joins run in the order written
// (CROSS JOIN): from the subclients to their archive files by index.
#include <string>

#include "Db/Proc/archGetDB2LogByLogNumber.h"
#include "catalog/bodies/ReadCopy.h"
#include "catalog/bodies/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input {
    kQuadrelId,
    kClientId,
    kInstanceId,
    kBackupSetId,
    kArchiveName,
    kLogNumber,
    kCopyPrecedence,
    kIncludeAged
};

const std::string kLogFilesSql =
    std::string(
        "SELECT AF.id, AF.name, AF.appId, AF.cTime, AF.backupLevel, AF.archGroupId, AFC.archCopyId, L.firstLogTime,"
        " L.lastLogTime, L.firstLogNumber, L.lastLogNumber, AF.quadrelId"
        " FROM APP_Application APP"
        " CROSS JOIN archFile AF ON AF.appId = APP.id"
        " CROSS JOIN archDB2Log L ON L.archFileId = AF.id AND L.quadrelId = AF.quadrelId"
        " CROSS JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId"
        " CROSS JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId"
        " WHERE APP.clientId = ? AND APP.instance = ? AND APP.backupSet = ? AND AF.quadrelId = ? AND AF.isValid = 1"
        " AND L.firstLogNumber <= ? AND L.lastLogNumber >= ? AND substr(AF.name, 1, length(?)) = ?"
        " AND ") +
    kReadCopyCondition + " ORDER BY AF.cTime, AF.id";

int archGetDB2LogByLogNumberBody(ProcCall& call) {
    const DBValue& includeAged = call.input(kIncludeAged);
    const DBValue& precedence = call.input(kCopyPrecedence);
    const DBValue& logNumber = call.input(kLogNumber);
    const DBValue archiveName = call.textInput(kArchiveName);
    return yieldQueryRows(
        call, kLogFilesSql.c_str(),
        {call.input(kClientId), call.input(kInstanceId), call.input(kBackupSetId), call.input(kQuadrelId), logNumber,
         logNumber, archiveName, archiveName, includeAged, precedence, precedence});
}

const ProcRegistrar registrar("archGetDB2LogByLogNumber", &archGetDB2LogByLogNumberBody, {kLogFilesSql});

}  // namespace
}  // namespace archmgr::catalog
