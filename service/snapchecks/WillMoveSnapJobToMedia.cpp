// Whether a snapshot job will be copied to media, and after how many days, as
// the catalogue answers it for today's local midnight and the subclient's
// next scheduled full.
#include <ctime>

#include "Db/Proc/archWillMoveSnapJobToMedia.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/prune/AuxCopyPruneManager.h"

namespace {

// The local midnight that began today; the library decides daylight saving,
// so a day that changes it still starts at 00:00 local time.
time_t todaysLocalMidnight() {
    const time_t now = static_cast<time_t>(zk::seams::nowSeconds());
    tm local{};
    localtime_r(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return mktime(&local);
}

}  // namespace

int ArchiveManagerHX::willMoveSnapJobToMedia(int jobId, int appId, int appType, int option, long startDate,
                                             int bkpLevel, int fullCycleNum, bool& moveToMedia, int& deferredDays) {
    const time_t midnight = todaysLocalMidnight();
    long nextFull = 0;
    {
        AuxCopyPruneManager prune;
        if (prune.getNextFullScheduled(appId, false, false, nextFull, nullptr, 0) != 0) return amhx::kStatusFailed;
    }
    ArchWillMoveSnapJobToMedia proc(nullptr);
    proc.setValues(jobId, appId, appType, option, static_cast<int>(startDate), bkpLevel, fullCycleNum,
                   static_cast<int>(nextFull), static_cast<int>(midnight));
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().debug("Error in archWillMoveSnapJobToMedia for job [%d] appId [%d] appType [%d] startDate [%ld] "
                    "backupLevel [%d] fullCycleNum [%d]: %s",
                    jobId, appId, appType, startDate, bkpLevel, fullCycleNum, proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    moveToMedia = proc.getDataPtr()->moveToMedia == 1;
    deferredDays = proc.getDataPtr()->deferredDays;
    return 0;
}
