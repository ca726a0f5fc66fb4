// Body of the procedure archFileByNameTime: the restore chain of a subclient,
// walked back from a date.
//
// Inputs: appNumber, backupSetId, instanceId, clientId, archive file name,
// beforeDate, copy, includeAgedData. The subclients searched are those that
// match every one of the first four inputs that is not 0 (every subclient
// when all are 0). A valid data archive file of theirs qualifies when it was
// created at or before beforeDate, bears the name when one is given and has a
// copy to read it from: the valid copy whose number is the copy input, or the
// lowest-numbered valid copy when that is 0 or less; aged copies (flag 0x100)
// count only when includeAgedData is above 0. Index files stay out: the chain
// ends at the first full row, which must be the full backup's data.
//
// Rows come newest first (creation time, then id, descending), one per
// archive file; the callers also cope with adjacent repeats.
// The unary plus on the file type keeps the planner on the subclient's
// (appId, cTime) index instead of every subclient's files of that type.
#include <string>

#include "Db/Proc/archFileByNameTime.h"
#include "catalog/bodies/copies/ReadCopy.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "catalog/values/ArchFileTypes.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using archmgr::catalog::values::kDataType;

const std::string kChainSql =
    std::string("SELECT AF.id, AF.quadrelId, AF.archGroupId, AGC.id, AF.cTime, AF.backupLevel "
                "FROM archFile AF "
                "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId "
                "JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId "
                "WHERE AF.appId IN (SELECT id FROM APP_Application WHERE (? = 0 OR id = ?) "
                "AND (? = 0 OR backupSet = ?) AND (? = 0 OR instance = ?) AND (? = 0 OR clientId = ?)) "
                "AND +AF.fileType = ? AND AF.isValid = 1 AND AF.cTime <= ? AND (? = '' OR AF.name = ?) "
                "AND AFC.isValid = 1 AND ") +
    kReadCopyCondition + " ORDER BY AF.cTime DESC, AF.id DESC, AF.quadrelId DESC";

int archFileByNameTimeBody(zk::db::ProcCall& call) {
    const long long appNumber = call.intInput(0), backupSetId = call.intInput(1);
    const long long instanceId = call.intInput(2), clientId = call.intInput(3);
    const std::string name = call.textInput(4);
    const long long copy = call.intInput(6);
    return yieldQueryRows(call, kChainSql.c_str(),
                          {appNumber, appNumber, backupSetId, backupSetId, instanceId, instanceId, clientId, clientId,
                           kDataType, call.intInput(5), name, name, call.intInput(7), copy, copy});
}

const zk::db::ProcRegistrar registrar("archFileByNameTime", &archFileByNameTimeBody, {kChainSql});

}  // namespace
}  // namespace archmgr::catalog
