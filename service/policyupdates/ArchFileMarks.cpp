// Validity marks on the archive files of a job, on the caller's transaction or
// in one of our own: the catalogue procedure's invalidation of listed files,
// the invalidation by name, and setting aside all but the newest index file.
#include <string>

#include "Db/Proc/archFileSetInvalidByJob.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/policyupdates/ArchFileMarkRecords.h"

using amhx::idValue;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
constexpr const char* kNoTag = "";
constexpr const char* kEmptyText = "";
// Archive files of SkyletDrive jobs (flag bits 0x8000 and 0x200000) keep
// their validity when files are invalidated by name.
constexpr int kSkyletDriveFlags = 0x8000 | 0x200000;
constexpr int kExtraIndexFile = -1;

// Runs the procedure on tran: 0, or 2 after logging why.
int runInvalidation(ArchiveManagerHX& hx, DBtran* tran, int jobId, int quadrelId, long value, bool flag,
                    const std::string& afileIds, int option) {
    ArchFileSetInvalidByJob proc(tran);
    proc.setValues(jobId, quadrelId, static_cast<int>(value), flag ? 1 : 0, kEmptyText, afileIds.c_str(), option);
    int state = 0;
    const int rc = getNextRow(proc, &state, -1, 0);
    if (rc == DB_OK && proc.getDataPtr()->retVal == 0) return 0;
    hx.log().Debug(kNoTag, "Error invalidating archive files for job [%d]: %s", jobId, proc.getErrorStr(rc));
    return amhx::kStatusFailed;
}

// Reads the index files of the type of a local job that are not set aside,
// oldest first: 0 with their count and the id of the newest (fetched last),
// or the fetch's error code (files gives its text).
int newestIndexFile(ArchFile& files, int jobId, int fileType, int& count, int& newestId) {
    files.setWhere("jobId = %d AND quadrelId = %d AND fileType = %d AND isValid <> %d", jobId, kLocalDeployment,
                   fileType, kExtraIndexFile);
    files.setOrderBy("cTime asc");
    int state = 0;
    int rc = DB_OK;
    while ((rc = getNextRow(files, &state, -1, 0)) == DB_OK) {
        ++count;
        newestId = files.getDataPtr()->id;
    }
    return rc == DB_NO_DATA ? DB_OK : rc;
}

// Sets aside all but the newest index file on tran: 0, or 2 after logging why.
int setAsideExtraIndexFiles(ArchiveManagerHX& hx, DBtran* tran, int jobId, int fileType) {
    int count = 0;
    int newestId = 0;
    ArchFile files(tran);
    int rc = newestIndexFile(files, jobId, fileType, count, newestId);
    if (rc != DB_OK) {
        hx.log().Debug(kNoTag,
                       "ArMgrHX::invalidateExtraIndexArchiveFiles() -- Error retrieving index archive files for job "
                       "[%d]: %s", jobId, files.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (count <= 1) return 0;
    ArchFile extra(tran);
    extra.setWhere("jobId = %d AND quadrelId = %d AND fileType = %d AND isValid <> %d AND id <> %d", jobId,
                   kLocalDeployment, fileType, kExtraIndexFile, newestId);
    rc = extra.rowUpdate("isValid = %d", kExtraIndexFile);
    if (rc == DB_OK) return 0;
    hx.log().Debug(kNoTag,
                   "ArMgrHX::invalidateExtraIndexArchiveFiles() -- Error invalidating extra index archive files for "
                   "job [%d]: %s", jobId, extra.getErrorStr(rc));
    return amhx::kStatusFailed;
}

// Invalidates the job's archive files of the name on tran: 0 (also when none
// has the name), or 2 after logging why. The name is bound, never SQL.
int invalidateByName(ArchiveManagerHX& hx, DBtran* tran, const MarkArchFilesInvalidByNameAndJobIDArgs_t& args) {
    ArchFile files(tran);
    files.setWhere("quadrelId = %lld and jobId = %lld and name = '%s' AND (flags & %d) = 0", idValue(args.quadrelId),
                   idValue(args.jobId), args.afileName.c_str(), kSkyletDriveFlags);
    const int rc = files.rowUpdate("isValid = %d", 0);
    if (rc == DB_OK || rc == DB_NO_DATA) return 0;
    hx.log().Debug(kNoTag,
                   "ArMgrHX::MarkArchFilesInvalidByNameAndJobID Error updating archive file job validity for job "
                   "[%lu]: %s", static_cast<unsigned long>(args.jobId), files.getErrorStr(rc));
    return amhx::kStatusFailed;
}

}  // namespace

int ArchiveManagerHX::markArchFilesForJobInvalid(int jobId, int quadrelId, long value, bool flag, DBtran* tran,
                                                 std::string afileIds, int option) {
    return amhx::onCallerOrOwnTran(tran, log(), kNoTag, "markArchFilesForJobInvalid", [&](DBtran* writeTran) {
        return runInvalidation(*this, writeTran, jobId, quadrelId, value, flag, afileIds, option);
    });
}

// Files of equal creation time count in the catalogue's order.
int ArchiveManagerHX::invalidateExtraIndexArchiveFiles(int jobId, int fileType, DBtran* tran) {
    return amhx::onCallerOrOwnTran(tran, log(), kNoTag, "invalidateExtraIndexArchiveFiles", [&](DBtran* writeTran) {
        return setAsideExtraIndexFiles(*this, writeTran, jobId, fileType);
    });
}

int ArchiveManagerHX::MarkArchFilesInvalidByNameAndJobID(MarkArchFilesInvalidByNameAndJobIDArgs_t* args,
                                                         MarkArchFilesInvalidByNameAndJobIDRet_t*) {
    return amhx::onCallerOrOwnTran(args->tran, log(), kNoTag, "MarkArchFilesInvalidByNameAndJobID",
                                   [&](DBtran* writeTran) { return invalidateByName(*this, writeTran, *args); });
}
