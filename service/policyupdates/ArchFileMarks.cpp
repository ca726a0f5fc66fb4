// Invalidation of listed archive files of a job through the catalogue's
// procedure, on the caller's transaction or in one of its own.
#include <string>

#include "Db/Proc/archFileSetInvalidByJob.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"

using zk::db::DB_OK;

namespace {
constexpr const char* kEmptyText = "";

// Runs the procedure on tran: 0, or 2 after logging why.
int runInvalidation(ArchiveManagerHX& hx, DBtran* tran, int jobId, int quadrelId, long value, bool flag,
                    const std::string& afileIds, int option) {
    ArchFileSetInvalidByJob proc(tran);
    proc.setValues(jobId, quadrelId, static_cast<int>(value), flag ? 1 : 0, kEmptyText, afileIds.c_str(), option);
    int state = 0;
    const int rc = getNextRow(proc, &state, -1, 0);
    if (rc == DB_OK && proc.getDataPtr()->retVal == 0) return 0;
    hx.log().Debug("", "Error invalidating archive files for job [%d]: %s", jobId, proc.getErrorStr(rc));
    return 2;
}
}  // namespace

int ArchiveManagerHX::markArchFilesForJobInvalid(int jobId, int quadrelId, long value, bool flag, DBtran* tran,
                                                 std::string afileIds, int option) {
    if (tran) return runInvalidation(*this, tran, jobId, quadrelId, value, flag, afileIds, option);
    DBtran own;
    int rc = own.startTran();
    if (rc != DB_OK) {
        log().Debug("", "Error starting transaction in ArMgrHX::markArchFilesForJobInvalid(): %s", own.getErrorStr(rc));
        return 2;
    }
    if (runInvalidation(*this, &own, jobId, quadrelId, value, flag, afileIds, option) != 0) {
        own.rollbackTran();
        return 2;
    }
    rc = own.commitTran();
    if (rc != DB_OK) {
        log().Debug("", "Error committing transaction in ArMgrHX::markArchFilesForJobInvalid(): [%d, %s]", rc,
                    own.getErrorStr(rc));
        return rc;
    }
    return 0;
}
