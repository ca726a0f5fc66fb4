#pragma once
// What the two DB2 log procedures share: the valid log archive files of one
// deployment and of the subclients of one client, instance and backup set,
// with their recorded log ranges, whose name begins with the archive name
// (any name when it is empty). The joins run in the order written (CROSS
// JOIN): from the subclients to their archive files by index.
//
// Parameters of kDB2LogFilesSql, in order: client id, instance id, backup set
// id, deployment id, archive name, archive name. A procedure appends its range
// condition, then kDB2LogFilesCopyOrder (kReadCopyCondition's parameters).
#include <string>

#include "catalog/bodies/copies/ReadCopy.h"

namespace archmgr::catalog {

inline const std::string kDB2LogFilesSql =
    "SELECT AF.id, AF.name, AF.appId, AF.cTime, AF.backupLevel, AF.archGroupId, AFC.archCopyId, L.firstLogTime,"
    " L.lastLogTime, L.firstLogNumber, L.lastLogNumber, AF.quadrelId"
    " FROM APP_Application APP"
    " CROSS JOIN archFile AF ON AF.appId = APP.id"
    " CROSS JOIN archDB2Log L ON L.archFileId = AF.id AND L.quadrelId = AF.quadrelId"
    " CROSS JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId"
    " CROSS JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId"
    " WHERE APP.clientId = ? AND APP.instance = ? AND APP.backupSet = ? AND AF.quadrelId = ? AND AF.isValid = 1"
    " AND substr(AF.name, 1, length(?)) = ?";

// The copy each archive file is read from, oldest archive file first.
inline const std::string kDB2LogFilesCopyOrder = std::string(" AND ") + kReadCopyCondition + " ORDER BY AF.cTime, AF.id";

}  // namespace archmgr::catalog
