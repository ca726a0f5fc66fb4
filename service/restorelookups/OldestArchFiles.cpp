// The creation time of the oldest archive file of a subclient, and of every
// subclient.
#include <vector>

#include "Db/Proc/archGetOldestAfileAppIdList.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListReply.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/restorelookups/AfileSearchMsgs.h"

namespace {
constexpr const char* kTagOldest = "AMHX::getOldestArchFile";
constexpr const char* kTagEvery = "AMHX::getOldestAfileAppIdList";
// This reply reports a failed read as -1, not as the kStatusFailed that the other handlers use.
constexpr int64_t kOldestReadFailed = -1;

struct OldestRow {
    int64_t appId;
    int64_t cTime;
};
}  // namespace

// Takes the smallest creation time by sorting ascending and reading one row. Neither validity nor
// file type is asked for, so any archive file of the application counts.
int ArchiveManagerHX::getOldestArchFile(ZKA_GetOldestAfileReq_t* req) {
    ArchFile afiles(nullptr);
    afiles.setIsolationType(amhx::kIsolationNoTran);
    afiles.setTop(1);
    afiles.setWhere("appId = %lld", amhx::idValue(req->appId));
    afiles.setOrderBy("cTime ASC");
    const int rc = getOneRow(afiles, false, -1, 0);
    ZKA_GetOldestAfileResp_t reply;
    // No data enters neither branch: an application without archive files gets the reply as
    // constructed, and only a real read error sets the failure status.
    if (rc == zk::db::DB_OK) {
        reply.cTime = afiles.getDataPtr()->cTime;
    } else if (rc != zk::db::DB_NO_DATA) {
        log().Debug(kTagOldest, "Error fetching cursor: %s", afiles.getErrorStr(rc));
        reply.status = kOldestReadFailed;
    }
    // A send result other than 1 is only logged; the return value still tells how the read went.
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1) {
        if (rc == zk::db::DB_OK)
            log().Debug(kTagOldest, "Error sending response in AMHX::getOldestArchFile() - error [%d]", sent);
        else
            log().Debug(kTagOldest, "Error sending response - error [%d]", sent);
    }
    return static_cast<int>(reply.status);
}

int ArchiveManagerHX::getOldestAfileAppIdList(ZKA_GetOldestAfileAppIdListReq_t*) {
    ArchGetOldestAfileAppIdList oldest(nullptr);
    oldest.setIsolationType(amhx::kIsolationNoTran);
    oldest.setValues(0);
    std::vector<OldestRow> rows;
    int state = 0;
    int rc;
    // The loop stops at the first code that is not DB_OK, be it the normal end (DB_NO_DATA) or an
    // error, so rc has to be examined afterwards to tell them apart.
    while ((rc = getNextRow(oldest, &state, -1, 0)) == zk::db::DB_OK)
        rows.push_back({oldest.getDataPtr()->appId, oldest.getDataPtr()->cTime});
    // After an error, rows may still hold what was read before it; that is why failed is handed to
    // sendListReply separately instead of being concluded from an empty list.
    const bool failed = rc != zk::db::DB_NO_DATA;
    if (failed)
        log().Debug(kTagEvery, "Failed to retrieve appId/oldest archive file cTime list. RetCode[%d], ErrStr[%s]", rc,
                    oldest.getErrorStr(rc));
    else if (rows.empty())
        log().Debug(kTagEvery, "No archive file found");
    ZKA_GetOldestAfileAppIdListResp_t reply;
    // The first callback fills an entry from its row and the second releases what the first
    // obtained. The text from replyText is given back with std::free, so a change to one callback
    // has to be matched in the other.
    return amhx::sendListReply<OldestAfileAppIdMsg_t>(
        *this, 0x0D000183, &reply, sizeof(reply), amhx::ListReplyFields{reply.count, reply.entries, reply.status},
        failed, rows,
        [](OldestAfileAppIdMsg_t& entry, const OldestRow& row) {
            entry.appId = static_cast<uint64_t>(row.appId);
            entry.cTime = row.cTime;
            entry.text = amhx::replyText("");
        },
        [](OldestAfileAppIdMsg_t& entry) { std::free(entry.text); });
}
