// The waiting index archive file of an application (data type 33) made the
// index of the backup cycle around a time stamp. The cursor's batch does the
// whole change; it runs in one transaction of our own that commits only when
// the batch ran through, so a failure leaves the catalogue as it was.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "Db/Cursor/archIndexFileReplace.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBtran.h"
#include "platform/jobs/StatsDBModifiedTime.h"
#include "service/restorelookups/IndexHistoryMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::replaceIndexFile";

// Creation times are 32-bit: a time stamp beyond them compares with every one
// of them as its nearest 32-bit value does.
int timeStampInput(int64_t timeStamp) {
    return static_cast<int>(std::clamp<int64_t>(timeStamp, INT32_MIN, INT32_MAX));
}

// 0 when the index was replaced and committed, else 2 (rolled back).
int replaceInTransaction(ArchiveManagerHX& hx, const ZKA_ReplaceIndexFileReq_t& req) {
    DBtran tran;
    if (int rc = tran.startTran(); rc != 0) {
        hx.log().Debug(kTag, "Error starting transaction: %s", tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    ArchIndexFileReplace cursor(&tran);
    // An application id too wide for its column names no application.
    cursor.setValues(amhx::column32(req.appId).value_or(-1), timeStampInput(req.timeStamp),
                     static_cast<int>(setStatsDBModifiedTime(0)));
    int result = getOneRow(&cursor, false, -1, 0);
    if (result == 0) result = cursor.getDataPtr()->retVal;
    if (result != 0) {
        tran.rollbackTran();
        hx.log().Debug(kTag, "%s", cursor.getErrorStr(result));
        return amhx::kStatusFailed;
    }
    if (cursor.getDataPtr()->archFileId == 0) {
        tran.rollbackTran();
        hx.log().Debug(kTag, "Archive file for replacing index was not found for appId [%ld] timeStamp [%ld]",
                       static_cast<long>(req.appId), static_cast<long>(req.timeStamp));
        return amhx::kStatusFailed;
    }
    if (int rc = tran.commitTran(); rc != 0) {
        hx.log().Debug(kTag, "Error committing transaction: [%d, %s]", rc, tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}

}  // namespace

int ArchiveManagerHX::replaceIndexFile(ZKA_ReplaceIndexFileReq_t* req) {
    ZKA_ReplaceIndexFileResp_t reply;
    reply.status = replaceInTransaction(*this, *req);
    sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}
