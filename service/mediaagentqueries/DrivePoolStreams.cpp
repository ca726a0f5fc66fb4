// The highest stream number that any archive file copy holding data uses on
// the copies whose streams write to a drive pool.
#include "Db/Tbl/archFileCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/mediaagentqueries/ResourceQueryMsgs.h"

namespace {

// Answers with a single catalogue read: the archive file copies are filtered to those of the pool,
// sorted by stream number from the top, and cut to one row. The read's result picks one of three
// statuses, and all three branches meet at the same send.
constexpr const char* kTag = "AMHX::getMaxNumStreamsUsedInDrivePool";
// The subquery goes from the pool to its media groups, to the streams writing to them, and so to
// the copies.
constexpr const char* kCopiesOfDrivePool =
    "archCopyId IN (SELECT\tDISTINCT S.archGroupCopyId FROM\tarchStream S, MMMediaGroup MG WHERE\tS.mediaGroupId = "
    "MG.MediaGroupId AND MG.DrivePoolId = %lld) AND physicalSize > 0";

}  // namespace

int ArchiveManagerHX::getMaxNumStreamsUsedInDrivePool(ZKA_GetMaxDrivesUsedInDrivePoolReq_t* req) {
    ZKA_GetMaxDrivesUsedInDrivePoolResp_t reply;
    ArchFileCopy copies(nullptr);
    copies.setIsolationType(amhx::kIsolationNoTran);
    copies.setWhere(kCopiesOfDrivePool, amhx::idValue(req->drivePoolId));
    // The cut to one row relies on this order: of streams 2, 5 and 3, the row kept is 5.
    copies.setOrderBy("streamNum DESC");
    copies.setTop(1);  // the highest only, not every copy's
    const int rc = getOneRow(copies, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        reply.streamNum = static_cast<uint64_t>(static_cast<int64_t>(copies.getDataPtr()->streamNum));
        reply.status = amhx::kStatusSuccess;
    } else if (rc == zk::db::DB_NO_DATA) {
        reply.status = amhx::kStatusNothingFound;
    } else {
        log().Debug(kTag, "Error retrieving max streamNum for drivePoolId [%lld]: %s",
                    amhx::idValue(req->drivePoolId), copies.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    }
    sendRequestReply(&reply, sizeof(reply));
    // The outcome travels in reply.status; the return value is 0 on all three branches.
    return 0;
}
