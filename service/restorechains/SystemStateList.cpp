// The archive files of the newest system-state job of a subclient, or of any
// subclient of a backup set, before a time on one copy, answered by ascending id.
#include <algorithm>
#include <cstdlib>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListReply.h"
#include "frame/records/Status.h"
#include "service/afilequeries/SystemStateAfilesMsgs.h"
#include "service/restorechains/ChainReads.h"
#include "service/restorechains/RestoreChainMsgs.h"

using amhx::kStatusFailed;

using namespace amhx::restorechains;
using amhx::widened;

namespace {
constexpr const char* kTag = "AMHX::listSystemStateAfiles";
constexpr uint64_t kReplyCode = 0x0D00008C;
}  // namespace

// The in-process query runs the cursor, logs a miss or a failure and writes
// its replacements of beforeDate and copyPrecedence, which go back into the
// request too. A subclient, backup set or copy precedence too wide for its
// input lists nothing, never the files of its low half.
int ArchiveManagerHX::listSystemStateAfiles(ZKA_ListSystemStateAfiles60Req_t* req) {
    ListSystemStateAfilesHXRet_t ret;
    bool failed = false;
    if (const auto ids = amhx::columns32(req->appId, req->backupsetId, req->copyPrecedence)) {
        ListSystemStateAfilesHXArgs_t args{.appId = (*ids)[0],
                                           .backupsetId = (*ids)[1],
                                           .beforeDate = static_cast<int32_t>(req->beforeDate),
                                           .copyPrecedence = (*ids)[2],
                                           .flags = static_cast<int32_t>(req->flags)};
        failed = listSystemStateAfiles(&args, &ret) == kStatusFailed;
        req->beforeDate = args.beforeDate;
        req->copyPrecedence = args.copyPrecedence;
    }
    if (failed) ret.afiles.clear();
    if (!ret.afiles.empty()) log().Debug(kTag, "Total [%d] archive files found", static_cast<int>(ret.afiles.size()));
    std::reverse(ret.afiles.begin(), ret.afiles.end());
    ZKA_ListSystemStateAfilesResp_t reply;
    return amhx::sendListReply(
        *this, kReplyCode, &reply, sizeof(reply), amhx::ListReplyFields{reply.count, reply.entries, reply.status},
        failed, ret.afiles,
        [](SystemStateAfileListMsg_t& entry, const ArchFileForSystemState_t& row) {
            entry.afile = {widened(row.quadrelId), widened(row.agroupId), widened(row.afileId)};
            entry.afileName = amhx::replyText(row.afileName);
        },
        [](SystemStateAfileListMsg_t& entry) { std::free(entry.afileName); });
}
