// The backup level recorded on archive files, by name or for a whole job, on
// the caller's transaction or in one of our own. A write that matches no
// archive file succeeds.
#include <cstdint>

#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/policyupdates/ArchFileMarkRecords.h"

using amhx::idValue;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
constexpr const char* kNoTag = "";
// Levels that the archive files of a job record as 1.
constexpr uint64_t kLevelsRecordedAsOne[] = {64, 128, 1024, 32768};

bool writesAsOne(uint64_t level) {
    for (const uint64_t one : kLevelsRecordedAsOne)
        if (level == one) return true;
    return false;
}

// The name is bound, never SQL.
int writeLevelByName(ArchiveManagerHX& hx, DBtran* tran, const SetAfileBackupLevelArgsHX_t& args) {
    ArchFile files(tran);
    files.setWhere("name = '%s' AND quadrelId = %d", args.afileName.c_str(), args.quadrelId);
    const int rc = files.rowUpdate("backupLevel = %d", args.backupLevel);
    if (rc == DB_OK || rc == DB_NO_DATA) return 0;
    hx.log().Debug(kNoTag, "Error updating backupLevel for archive file [%s]: %s", args.afileName.c_str(),
                   files.getErrorStr(rc));
    return amhx::kStatusFailed;
}

int writeLevelOfJob(ArchiveManagerHX& hx, DBtran* tran, const SetAfileBackupLevelByJobArgs_t& args) {
    ArchFile files(tran);
    files.setWhere("quadrelId = %lld and jobId = %lld", idValue(args.quadrelId), idValue(args.jobId));
    // The catalogue's level column is 32 bits wide, as are the levels in use.
    const int rc = files.rowUpdate("backupLevel = %d", static_cast<int>(args.backupLevel));
    if (rc == DB_OK || rc == DB_NO_DATA) return 0;
    hx.log().Debug(kNoTag, "Error setting backupLevel for job [%lu]: %s", static_cast<unsigned long>(args.jobId),
                   files.getErrorStr(rc));
    return amhx::kStatusFailed;
}

}  // namespace

int ArchiveManagerHX::setAfileBackupLevel(SetAfileBackupLevelArgsHX_t* args, SetAfileBackupLevelRetHX_t*) {
    return amhx::onCallerOrOwnTran(args->tran, log(), kNoTag, "setAfileBackupLevel",
                                   [&](DBtran* tran) { return writeLevelByName(*this, tran, *args); });
}

// The rewritten level stays in the caller's record.
int ArchiveManagerHX::setAfileBackupLevelByJob(SetAfileBackupLevelByJobArgs_t* args, SetAfileBackupLevelByJobRet_t*) {
    if (writesAsOne(args->backupLevel)) args->backupLevel = 1;
    return amhx::onCallerOrOwnTran(args->tran, log(), kNoTag, "setAfileBackupLevelByJob",
                                   [&](DBtran* tran) { return writeLevelOfJob(*this, tran, *args); });
}
