// Body of the procedure archGetDB2LogByLogNumber: the archive files of DB2
// archived logs that hold a log number.
//
// Inputs: deployment id, client id, instance id, backup set id, archive name,
// log number, copy precedence, include-aged. One row per log archive file
// (DB2LogFiles.h) whose recorded log range holds the number, oldest first, on
// the copy to read it from: the valid copy whose number is the copy
// precedence, or the lowest-numbered valid copy when it is 0 or less; aged
// copies (flag 0x100) count only with include-aged above 0.
#include <string>

#include "Db/Proc/archGetDB2LogByLogNumber.h"
#include "catalog/bodies/archfiles/DB2LogFiles.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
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
    kDB2LogFilesSql + " AND L.firstLogNumber <= ? AND L.lastLogNumber >= ?" + kDB2LogFilesCopyOrder;

int archGetDB2LogByLogNumberBody(ProcCall& call) {
    const DBValue& includeAged = call.input(kIncludeAged);
    const DBValue& precedence = call.input(kCopyPrecedence);
    const DBValue& logNumber = call.input(kLogNumber);
    const DBValue archiveName = call.textInput(kArchiveName);
    return yieldQueryRows(
        call, kLogFilesSql.c_str(),
        {call.input(kClientId), call.input(kInstanceId), call.input(kBackupSetId), call.input(kQuadrelId), archiveName,
         archiveName, logNumber, logNumber, includeAged, precedence, precedence});
}

const ProcRegistrar registrar("archGetDB2LogByLogNumber", &archGetDB2LogByLogNumberBody, {kLogFilesSql});

}  // namespace
}  // namespace archmgr::catalog
