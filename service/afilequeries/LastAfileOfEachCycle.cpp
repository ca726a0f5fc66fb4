// The last archive file of every backup cycle of a subclient between two
// times, for in-process callers. A cycle is a full backup job and the archive
// files that follow it; the search reads them oldest first.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/restorelookups/ArchFileByTimeRows.h"

using amhx::kStatusFailed;

using namespace amhx::restorelookups;

namespace {
constexpr const char* kTag = "ArMgrHX::getLastAfileForEachCycle";
constexpr int kNoneListed = 1;
}  // namespace

int ArchiveManagerHX::getLastAfileForEachCycle(LastAfileForEachCycleArgs_t* args, LastAfileForEachCycleRet_t* ret) {
    ret->afiles.clear();
    ArchFileByTimeInputs in;
    in.appId = args->appId;
    in.dataType = static_cast<long long>(args->fileType);
    in.time = static_cast<long long>(args->timeFrom);
    in.searchForward = 1;
    in.selectionFlag = (args->flags & kSelectionFlag) ? 1 : 0;
    in.copyPrecedence = args->copyPrecedence;
    in.includeAgedData = (args->flags & amhx::kIncludeAgedData) ? 1 : 0;
    in.includeReplacedIndex = (args->flags & kReplacedIndexFlag) ? 1 : 0;
    const auto timeTo = static_cast<int64_t>(args->timeTo);

    ArchFileByTime_t held;
    ArchFileByTime_t lastAdded;  // only its archive file and deployment count
    auto add = [&](const ArchFileByTime_t& row) {
        ret->afiles.push_back(row);
        lastAdded = row;
    };
    const int rc = forEachArchFileByTime(*this, kTag, in, [&](const ArchFileByTime_t& row) {
        if (sameArchFile(row, held)) return true;
        // Several full archive files of one job in a row start one cycle only.
        const bool cycleStart =
            row.r_backupLevel == kFullBackup && (row.r_jobId != held.r_jobId || row.r_quadrelId != held.r_quadrelId);
        if (cycleStart) {
            if (held.r_afileId != 0) add(held);
            if (row.r_createTime > timeTo) return false;
        }
        held = row;
        return true;
    });
    if (rc != zk::db::DB_OK) return kStatusFailed;
    // A held row of zeros equals the first last-added one, so it is never listed.
    if (!sameArchFile(held, lastAdded)) add(held);
    if (ret->afiles.empty()) {
        log().Debug(kTag,
                    "No qualified archive file found for appId [%ld], filetype [%ld], timeFrom [%ld], timeTo [%ld], "
                    "copyPrecedence [%ld], flags[%ld].",
                    static_cast<long>(args->appId), static_cast<long>(args->fileType),
                    static_cast<long>(args->timeFrom), static_cast<long>(timeTo),
                    static_cast<long>(args->copyPrecedence), static_cast<long>(args->flags));
        return kNoneListed;
    }
    return 0;
}
