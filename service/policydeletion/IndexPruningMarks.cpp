// Marks of a subclient's content index and file-level analytics (FLA) index
// for pruning. Both run on the caller's transaction, or on none, and leave
// it to the caller to commit or roll back.
#include "Db/Proc/ArchFLAIndexingAgeBulk.h"
#include "Db/Tbl/archContentIndexingAged.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"

namespace {

// The content-index mark: the subclient's whole online index (no archive
// file, no job) to be pruned (prune type 2, operation 1), not yet aged.
constexpr int kOnlineIndexPruneType = 2;
constexpr int kDeleteOperation = 1;

// The FLA procedure's inputs around the caller's: no archive file, the FLA
// prune type, no job.
constexpr int kAllArchiveFiles = 0;
constexpr int kFlaPruneType = 5;
constexpr int kAllJobs = 0;

}  // namespace

int ArchiveManagerHX::deleteOnlineContentIndexByApp(int cloudId, int quadrelId, int appId, DBtran* tran) {
    ArchContentIndexingAged_t mark;
    mark.quadrelId = quadrelId;
    mark.cloudId = cloudId;
    mark.appId = appId;
    mark.pruneType = kOnlineIndexPruneType;
    mark.operationType = kDeleteOperation;
    ArchContentIndexingAged marks(tran);
    marks.setValues(&mark);
    if (int rc = marks.rowInsert(true); rc != zk::db::DB_OK) {
        log().Debug("", "ArMgrHX::deleteOnlineContentIndexByApp: %s", marks.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}

int ArchiveManagerHX::deleteFlaIndexByApp(int scopeId, int appId, DBtran* tran) {
    constexpr const char* kTag = "deleteFlaIndexByApp";
    ArchFLAIndexingAgeBulk proc(tran);
    proc.setValues(kAllArchiveFiles, scopeId, appId, kFlaPruneType, kAllJobs);
    int state = 0;
    const int rc = getNextRow(proc, &state, -1, 0);
    // A failed fetch has no retVal: its own code is reported in its place.
    const int code = rc == zk::db::DB_OK ? proc.getDataPtr()->retVal : rc;
    if (code != 0) {
        log().Debug(kTag, "Error adding subclient [%d] data for FLA pruning. Error code: [%d]", appId, code);
        return amhx::kStatusFailed;
    }
    log().DebugLvl(kTag, kDebugSteps, "Subclient [%d] data has been marked for FLA pruning", appId);
    return 0;
}
