// Body of the procedure archGetDB2LogByTime: the archive files of DB2
// archived logs written between two times.
//
// Inputs: deployment id, client id, instance id, backup set id, archive name,
// first time, last time, copy precedence, include-aged. One row per log
// archive file (DB2LogFiles.h) whose recorded log times meet the window from
// the first to the last time (both included), oldest first, on the copy to
// read it from, chosen as for the search by log number.
#include <string>

#include "Db/Proc/archGetDB2LogByTime.h"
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
    kFirstTime,
    kLastTime,
    kCopyPrecedence,
    kIncludeAged
};

const std::string kLogFilesSql =
    kDB2LogFilesSql + " AND L.lastLogTime >= ? AND L.firstLogTime <= ?" + kDB2LogFilesCopyOrder;

int archGetDB2LogByTimeBody(ProcCall& call) {
    const DBValue& precedence = call.input(kCopyPrecedence);
    const DBValue archiveName = call.textInput(kArchiveName);
    return yieldQueryRows(call, kLogFilesSql.c_str(),
                          {call.input(kClientId), call.input(kInstanceId), call.input(kBackupSetId),
                           call.input(kQuadrelId), archiveName, archiveName, call.input(kFirstTime),
                           call.input(kLastTime), call.input(kIncludeAged), precedence, precedence});
}

const ProcRegistrar registrar("archGetDB2LogByTime", &archGetDB2LogByTimeBody, {kLogFilesSql});

}  // namespace
}  // namespace archmgr::catalog
