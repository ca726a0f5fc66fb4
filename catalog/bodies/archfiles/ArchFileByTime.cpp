// Body of the procedure archFileByTime: the archive files of a subclient, of
// the subclients of a backup set or of every subclient on one side of a time,
// one row for each copy that it can be read from.
//
// Inputs: backupSetId, appId, dataType, time, searchForward, selectionFlag,
// copyPrecedence, includeAgedData, includeReplacedIndex, countBCDForIndex.
// searchForward 0 lists the archive files created at or before the time,
// newest first; 1 those created at or after it, oldest first; the copies of
// one file follow each other, lowest copy number first. appId, when not 0,
// names the subclient; else backupSetId, when not 0, the backup set; else
// every subclient is searched, which takes a data type (type 0 then lists
// nothing). Data type 0 is any type; type 2 also takes replaced index files
// (34) with includeReplacedIndex and block-level index files (6) with
// countBCDForIndex. selectionFlag 1 lists valid archive files only. A copy
// counts when it is valid, is the copy of number copyPrecedence (any copy when
// copyPrecedence is 0 or less) and is not aged (flag 0x100) unless
// includeAgedData is above 0.
#include <string>

#include "Db/Proc/archFileByTime.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "catalog/values/ArchFileTypes.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;

using archmgr::catalog::values::kIndexType;
using archmgr::catalog::values::kBlockLevelIndexType;
using archmgr::catalog::values::kReplacedIndexType;
using archmgr::catalog::values::kAgedCopyFlag;

enum Selector { kBySubclient, kByBackupSet, kEverySubclient, kSelectorCount };

std::string statement(Selector selector, bool forward) {
    std::string sql =
        "SELECT AF.id, AF.quadrelId, AF.archGroupId, AFC.archCopyId, AF.fileType, AF.cTime, AF.jobId, "
        "AF.backupLevel, AFC.physicalSize, AFC.logicalSize "
        "FROM archFile AF "
        "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId "
        "JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId WHERE ";
    if (selector == kBySubclient) sql += "AF.appId = ? AND (? = 0 OR AF.fileType IN (?, ?, ?)) ";
    if (selector == kByBackupSet)
        sql += "AF.appId IN (SELECT id FROM APP_Application WHERE backupSet = ?) "
               "AND (? = 0 OR AF.fileType IN (?, ?, ?)) ";
    if (selector == kEverySubclient) sql += "AF.fileType IN (?, ?, ?) ";
    sql += forward ? "AND AF.cTime >= ? " : "AND AF.cTime <= ? ";
    sql += "AND (? = 0 OR AF.isValid = 1) AND AFC.isValid > 0 AND (? > 0 OR (AFC.flags & ?) = 0) "
           "AND (? <= 0 OR AGC.copy = ?) ";
    sql += forward ? "ORDER BY AF.cTime, AF.id, AF.quadrelId, AGC.copy"
                   : "ORDER BY AF.cTime DESC, AF.id DESC, AF.quadrelId DESC, AGC.copy";
    return sql;
}

const std::string kStatements[kSelectorCount][2] = {
    {statement(kBySubclient, false), statement(kBySubclient, true)},
    {statement(kByBackupSet, false), statement(kByBackupSet, true)},
    {statement(kEverySubclient, false), statement(kEverySubclient, true)},
};

int archFileByTimeBody(zk::db::ProcCall& call) {
    const long long backupSetId = call.intInput(0), appId = call.intInput(1), dataType = call.intInput(2);
    const long long time = call.intInput(3), precedence = call.intInput(6);
    const bool forward = call.intInput(4) != 0;
    const bool withReplaced = dataType == kIndexType && call.intInput(8) != 0;
    const bool withBlockLevel = dataType == kIndexType && call.intInput(9) != 0;
    const Selector selector = appId != 0 ? kBySubclient : backupSetId != 0 ? kByBackupSet : kEverySubclient;
    if (selector == kEverySubclient && dataType == 0) return zk::db::DB_OK;

    DBRowValues params;
    if (selector != kEverySubclient) params = {selector == kBySubclient ? appId : backupSetId, dataType};
    params.insert(params.end(), {dataType, withReplaced ? kReplacedIndexType : dataType,
                                 withBlockLevel ? kBlockLevelIndexType : dataType, time, call.intInput(5),
                                 call.intInput(7), kAgedCopyFlag, precedence, precedence});
    return yieldQueryRows(call, kStatements[selector][forward ? 1 : 0].c_str(), params);
}

const zk::db::ProcRegistrar registrar("archFileByTime", &archFileByTimeBody,
                                      {kStatements[0][0], kStatements[0][1], kStatements[1][0], kStatements[1][1],
                                       kStatements[2][0], kStatements[2][1]});

}  // namespace
}  // namespace archmgr::catalog
