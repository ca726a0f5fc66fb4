// The restore chain of a subclient up to a time: its newest archive files back
// to and including the newest full backup, answered oldest first.
#include <algorithm>
#include <vector>

#include "Db/Proc/archFileByNameTime.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListReply.h"
#include "platform/seams/Seams.h"
#include "service/restorechains/ChainReads.h"
#include "service/restorechains/RestoreChainMsgs.h"
#include "service/restorelookups/ArchFileByTimeRows.h"

using namespace amhx::restorechains;
using amhx::widened;

namespace {
constexpr const char* kTag = "AMHX::listAfilesForApp";
constexpr uint64_t kNewestOnly = 0x1;
constexpr uint64_t kSkipLevel512 = 0x2;
constexpr int kLevel512 = 512;
constexpr uint64_t kListReply = 0x0D00006C;

// The procedure's rows as the chain keeps them: a level-512 row left out when
// asked, a row repeating the last kept archive file once, and the walk ended
// after a full (after the first kept row when only the newest is asked for).
// An id or copy precedence too wide for its input gives no rows, never those of
// its low half.
int readChain(ArchiveManagerHX& hx, const ZKA_List60Req_t& req, int includeAged,
              std::vector<ArchFileByNameTime_t>& chain) {
    const auto ids = amhx::columns32(req.appNumber, req.backupSetId, req.instanceId, req.clientId, req.copy);
    if (!ids) return zk::db::DB_OK;
    const int64_t before = req.beforeDate != 0 ? req.beforeDate : zk::seams::nowSeconds();
    ArchFileByNameTime afiles(nullptr);
    afiles.setIsolationType(amhx::kIsolationNoTran);
    afiles.setValues((*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3], textOrEmpty(req.archFileName),
                     static_cast<int>(before), (*ids)[4], includeAged);
    int lastId = 0, lastQuadrel = 0;
    return readRows(hx, kTag, afiles, [&](const ArchFileByNameTime_t& row) {
        if (row.r_backupLevel == kLevel512 && (req.flags & kSkipLevel512)) return true;
        if (row.r_afileId == lastId && row.r_quadrelId == lastQuadrel) return true;
        chain.push_back(row);
        lastId = row.r_afileId;
        lastQuadrel = row.r_quadrelId;
        return row.r_backupLevel != kFullBackup && !(req.flags & kNewestOnly);
    });
}
}  // namespace

int ArchiveManagerHX::listAfilesForApp(ZKA_List60Req_t* req) {
    const int includeAged = amhx::restorelookups::includeAgedDataOf(req->flags);
    std::vector<ArchFileByNameTime_t> chain;
    const bool failed = readChain(*this, *req, includeAged, chain) != zk::db::DB_OK;
    if (!failed && chain.empty()) log().Debug(kTag, "No qualified archive file found");
    if (!failed && !chain.empty())
        log().Debug(kTag,
                    "Found [%d] archive files for appNumber[%lu] backupSetId[%lu] instanceId[%lu] clientId[%lu] "
                    "archFileName[%s] beforeDate[%lu] copy[%lu] flags[%lu] includeAgedData[%d]",
                    static_cast<int>(chain.size()), req->appNumber, req->backupSetId, req->instanceId, req->clientId,
                    textOrEmpty(req->archFileName), static_cast<uint64_t>(req->beforeDate),
                    static_cast<uint64_t>(req->copy), req->flags, includeAged);
    std::reverse(chain.begin(), chain.end());
    ZKA_List37Resp_t reply;
    return amhx::sendListReply<AfileList37Msg_t>(
        *this, kListReply, &reply, sizeof(reply), amhx::ListReplyFields{reply.count, reply.entries, reply.status},
        failed, chain,
        [this](AfileList37Msg_t& entry, const ArchFileByNameTime_t& row) {
            entry = {widened(row.r_quadrelId), widened(row.r_agroupId), widened(row.r_afileId), 0,
                     widened(row.r_createTime), widened(row.r_copyId)};
            log().Debug(kTag, "Output: quadrelId[%lu] archFileId[%lu] archGroupId[%lu] createTime[%lu] copyId[%lu]",
                        entry.quadrelId, entry.archFileId, entry.archGroupId, entry.createTime, entry.copyId);
        },
        [](AfileList37Msg_t&) {});
}
