// The volume that each media group of a copy writes to now.
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMMediaGroupDB.h"
#include "platform/mm/MMVolumeDB.h"
#include "service/afilequeries/MediaListRecords.h"

using amhx::kStatusFailed;

namespace {
// Collects the current volume ids of a copy by fetching its media groups and then asking for the
// volume of each in turn. Ids are appended to the caller's list, which is not cleared first.
constexpr const char* kTag = "ArMgrHX::getActiveVolListForCopy";
}  // namespace

int ArchiveManagerHX::getActiveVolListForCopy(GetActiveVolListForCopyArgs_t* args, GetActiveVolListForCopyRet_t* ret) {
    MMDebug debug;
    MMVolumeDB volumes(debug);
    MMMediaGroupDB groups(debug);
    MMMediaGroup_t* list = nullptr;
    int count = 0;
    const auto copyId = amhx::column32(static_cast<uint64_t>(args->copyId));
    if (!copyId) return 0;  // a copy too wide for its column has no media groups
    if (groups.getListByCopyId(*copyId, list, count, nullptr) != 0) {
        log().Debug(kTag, "Error fetching Mediagroups for copy  [%lu]", static_cast<unsigned long>(args->copyId));
        return kStatusFailed;
    }
    int status = 0;
    for (int i = 0; i < count; ++i) {
        MMVolume_t volume;
        if (volumes.getCurrentVolumeByMediaGroupId(list[i].mediaGroupId, volume, 0, false, false, nullptr, 0) != 0) {
            log().Debug(kTag, "Failed to get the active volume for media group [%d]", list[i].mediaGroupId);
            // Leaving the loop instead of returning lets the group list be released below. Ids
            // appended before the failure stay in ret, so its contents are complete only when the
            // status is 0.
            status = kStatusFailed;
            break;
        }
        // A volume id of 0 is skipped, so ret can hold fewer ids than there are groups.
        if (volume.volumeId != 0) ret->volumeIds.push_back(static_cast<uint64_t>(static_cast<int64_t>(volume.volumeId)));
    }
    if (list) MMMediaGroupDB::DeleteList(list, __FILE__, __LINE__);
    return status;
}
