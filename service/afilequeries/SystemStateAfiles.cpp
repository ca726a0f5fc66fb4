// The archive files of the newest system-state job of a subclient, or of any
// subclient of a backup set, at or before a time, on one copy.
#include "catalog/access/CatalogReads.h"
#include "catalog/values/CopyPrecedences.h"
#include "catalog/values/Times.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/AgedDataFlags.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/SystemStateAfilesMsgs.h"

using amhx::kStatusFailed;

using amhx::kAgedDataChoiceGiven;
using amhx::kIncludeAgedData;

namespace {
// Fills a fresh list with the rows of one system-state cursor. The inputs are normalised first,
// partly in the caller's own record, then passed to the cursor and read until the rows run out.
constexpr const char* kTag = "ArMgrHX::listSystemStateAfiles";
using archmgr::catalog::values::kLatestTime;
using archmgr::catalog::values::kDefaultCopy;
}  // namespace

// Returns 0 even when nothing qualifies, so callers must check whether afiles is empty. After a
// failed fetch the rows read so far stay in the list.
int ArchiveManagerHX::listSystemStateAfiles(ListSystemStateAfilesHXArgs_t* args, ListSystemStateAfilesHXRet_t* ret) {
    ret->afiles.clear();
    if (args->beforeDate == 0) args->beforeDate = kLatestTime;
    // Values below -1 are treated as any copy: -5 becomes 0, while -1 is kept for the default
    // copy. The change is visible to the caller.
    if (args->copyPrecedence < kDefaultCopy) args->copyPrecedence = 0;
    // The aged-data bit counts only beside the bit that says a choice was made: flags 0x18 give 1,
    // 0x8 gives 0, and 0x10 alone falls back to the deployment's option.
    const int includeAged =
        (args->flags & kAgedDataChoiceGiven) ? ((args->flags & kIncludeAgedData) ? 1 : 0) : getIncludeAgedDataOption();
    ArchFileForSystemState afiles(nullptr);
    afiles.setIsolationType(amhx::kIsolationNoTran);
    afiles.setValues(args->appId, args->backupsetId, args->beforeDate, args->copyPrecedence, includeAged);
    int state = 0;
    int rc;
    while ((rc = getNextRow(afiles, &state, -1, 0)) == zk::db::DB_OK) ret->afiles.push_back(*afiles.getDataPtr());
    if (rc == zk::db::DB_NO_DATA) {
        if (ret->afiles.empty())
            log().Debug(kTag,
                        "No qualified archive file was found for appId [%d] backupsetId [%d] beforeDate [%d] "
                        "copyPrecedence [%d] includeAgedData [%d]",
                        args->appId, args->backupsetId, args->beforeDate, args->copyPrecedence, includeAged);
        return 0;
    }
    log().Debug(kTag, "appId [%d] backupsetId [%d] beforeDate [%d] copyPrecedence [%d] includeAgedData [%d]: %s",
                args->appId, args->backupsetId, args->beforeDate, args->copyPrecedence, includeAged,
                afiles.getErrorStr(rc));
    return kStatusFailed;
}
