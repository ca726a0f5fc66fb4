// Body of DeleteBackupByAppId: deletes the backup data of a subclient, its
// archive files with everything that names them (copies, chunk mappings,
// dedup-store keys). One row, retVal: 0 deleted (also when the
// subclient has none), 92 refused because a valid copy of one of its archive
// files lies on a WORM copy (extendedFlags bit kWormCopyExtendedFlag), which
// must keep it. The catalogue keeps no record of mounted snapshots, so this
// body never answers 85 (snapshots still mounted).
#include <string>
#include <vector>

#include "catalog/bodies/archfiles/ArchFileRemoval.h"
#include "catalog/values/BackupDeletionAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kDeleted = 0;
using archmgr::catalog::values::kDataOnWorm;

constexpr const char* kWormDataSql =
    "SELECT 1 FROM archFile f JOIN archFileCopy c ON c.archFileId = f.id AND c.quadrelId = f.quadrelId"
    " JOIN archGroupCopy g ON g.id = c.archCopyId"
    " WHERE f.appId = ? AND c.isValid = 1 AND (g.extendedFlags & 4294967296) <> 0 LIMIT 1";
constexpr const char* kFilesSql = "SELECT id, quadrelId FROM archFile WHERE appId = ?";

std::vector<std::string> statements() {
    std::vector<std::string> all = {kWormDataSql, kFilesSql};
    all.insert(all.end(), archFileRemovalStatements().begin(), archFileRemovalStatements().end());
    return all;
}

// Input: subclient id. Output: retVal.
int deleteBackupByAppIdBody(ProcCall& call) {
    DBRowValues worm;
    int rc = call.queryOne(kWormDataSql, {call.input(0)}, worm);
    if (rc == DB_OK) {
        call.yield({DBValue(kDataOnWorm)});
        return DB_OK;
    }
    if (rc != DB_NO_DATA) return rc;
    std::vector<DBRowValues> files;
    if ((rc = call.query(kFilesSql, {call.input(0)}, files)) != DB_OK) return rc;
    for (const DBRowValues& file : files)
        if ((rc = removeArchFile(call, asInt64(file[0]), asInt64(file[1]))) != DB_OK) return rc;
    call.yield({DBValue(kDeleted)});
    return DB_OK;
}

const ProcRegistrar registrar("DeleteBackupByAppId", &deleteBackupByAppIdBody, statements());

}  // namespace
}  // namespace archmgr::catalog
