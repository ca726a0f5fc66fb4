// The outcome of a dedup-database recovery job in the recovery history of its
// store: the job's rows are rewritten, or, when it has none yet, one row is
// made for each sub-store that the task manager found corrupted. Each
// statement stands on its own: rows made before a failure stay.
#include <string>
#include <vector>

#include "Db/Tbl/IdxSIDBRecoveryHistory.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/EvTask.h"
#include "platform/mm/ZKMMDBIdxSIDBStoreInfo.h"
#include "service/policyupdates/DDBStoreRecords.h"

namespace {

constexpr const char* kTag = "ArMgrHX::updateDDBRecoveryStats";
constexpr int kReconstructionDedupFlagOption = 0x5910693;
// The history keeps the first 256 bytes of a failure reason.
constexpr size_t kFailureReasonBytes = 256;

// The history flags of each reconstruction option value, by value; any
// other value writes no flags.
constexpr std::array kHistoryFlagsByOption = {2, 4, 1};

int historyFlags(int optionValue) {
    if (optionValue < 0 || optionValue >= static_cast<int>(kHistoryFlagsByOption.size())) return 0;
    return kHistoryFlagsByOption[static_cast<size_t>(optionValue)];
}

// Makes the job's row of each corrupted sub-store: 0, or 2 (logged).
int insertSubStoreRows(ArchiveManagerHX& hx, const UpdateDDBRecoveryStatsArgs_t& args, const std::string& reason,
                       int flags) {
    std::vector<int> subStores;
    ZKMMDBIdxSIDBStoreInfo storeInfo;
    if (storeInfo.getCorruptedSubStoreListFromTM(args.jobId, subStores) != 0) {
        hx.log().Error(kTag, "Error occurred while retreving corrupted substores for jobId[%d]", args.jobId);
        return amhx::kStatusFailed;
    }
    for (const int subStoreId : subStores) {
        IdxSIDBRecoveryHistory_t row;
        row.SIDBStoreId = args.storeId;
        row.AdminJobId = args.jobId;
        row.QuadrelId = args.quadrelId;
        row.StartTime = args.startTime;
        row.EndTime = args.endTime;
        row.InitFrom = args.initFrom;
        row.Status = args.status;
        reason.copy(row.FailureReason, kFailureReasonBytes);
        row.SubStoreId = subStoreId;
        row.flags = flags;
        IdxSIDBRecoveryHistory history(nullptr);
        history.setValues(&row);
        if (history.rowInsert(true) != zk::db::DB_OK) {
            hx.log().Error(kTag,
                           "Error occurred while inserting row into IdxSIDBRecoveryHistory for Store[%d],SubStoreId[%d]"
                           " jobId[%d] quadrelId[%d]", args.storeId, subStoreId, args.jobId, args.quadrelId);
            return amhx::kStatusFailed;
        }
    }
    return 0;
}

}  // namespace

int ArchiveManagerHX::updateDDBRecoveryStats(UpdateDDBRecoveryStatsArgs_t* args) {
    int optionValue = 0;
    if (EvTask::getOptionInt(args->jobId, kReconstructionDedupFlagOption, optionValue) != 0) {
        log().Error(kTag, "Failed to get the task option for jobId[%d]", args->jobId);
        return amhx::kStatusFailed;
    }
    const int flags = historyFlags(optionValue);
    // The reason is bound, and cut as the column keeps it on both paths.
    const std::string reason = args->failureReason.substr(0, kFailureReasonBytes);
    IdxSIDBRecoveryHistory history(nullptr);
    history.setWhere("AdminJobId = %d AND QuadrelId = %d", args->jobId, args->quadrelId);
    const int rc = history.rowUpdate(
        "StartTime = %d, EndTime = %d, InitFrom = %d, Status = %d, flags = %d, FailureReason = '%s'", args->startTime,
        args->endTime, args->initFrom, args->status, flags, reason.c_str());
    if (rc == zk::db::DB_OK) return 0;
    if (rc == zk::db::DB_NO_DATA) return insertSubStoreRows(*this, *args, reason, flags);
    log().DebugJob(kTag, args->jobId, "Encountered a DB error for AdminJobId [%d] QuadrelId [%d]: %s", args->jobId,
                   args->quadrelId, history.getErrorStr(rc));
    return amhx::kStatusFailed;
}
