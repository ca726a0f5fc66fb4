// Deletion of a subclient's backup data through the catalogue's procedure,
// on the caller's transaction or in one of its own. The procedure may refuse:
// 92 while valid data of the subclient lies in WORM storage, 85 while its
// snapshots are mounted; the refusal, like any database code, is returned as
// it stands.
#include <string>

#include "Db/Proc/DeleteBackupByAppId.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/BackupDeletionAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

namespace {

constexpr const char* kTag = "ArMgrHX::deleteArchStuffForAppId";
using archmgr::catalog::values::kDataOnWorm;
constexpr int kSnapshotsMounted = 85;

// Runs the procedure on tran: its retVal, or the fetch's code when it gave
// no row. text is set to the database layer's text of a non-zero code.
int runDeletion(int appId, DBtran* tran, std::string& text) {
    DeleteBackupByAppId proc(tran);
    proc.setValues(appId);
    int state = 0;
    const int rc = getNextRow(proc, &state, -1, 0);
    const int code = rc == zk::db::DB_OK ? proc.getDataPtr()->retVal : rc;
    if (code != 0) text = proc.getErrorStr(code);
    return code;
}

}  // namespace

int ArchiveManagerHX::deleteArchStuffForAppId(unsigned long appId, DBtran* callerTran) {
    // An id that the procedure's input cannot hold names no subclient: there
    // is nothing to delete, and cutting it would name another one.
    const auto appId32 = amhx::column32(appId);
    if (!appId32) return 0;
    amhx::CallerOrOwnTran tran(callerTran);
    if (int rc = tran.start(); rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error starting transaction: %s", tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    std::string text;
    const int code = runDeletion(*appId32, tran.get(), text);
    if (code == 0) {
        const int rc = tran.commit();
        if (rc != zk::db::DB_OK) log().Debug(kTag, "Error committing transaction: [%d, %s]", rc, tran.errorText(rc));
        return rc;
    }
    if (code == kDataOnWorm)
        log().Debug(kTag, "Valid data for AppId [%lu] exist in worm storage and can not be deleted.", appId);
    else if (code == kSnapshotsMounted)
        log().Debug(kTag, "Snapshot are still mounted for AppId [%lu]. Try again later.", appId);
    else
        log().Debug(kTag, "Database error for AppId [%lu]: %s", appId, text.c_str());
    return code;
}
