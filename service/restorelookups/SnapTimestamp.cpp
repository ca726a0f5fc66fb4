// The time stamp of a snapshot job: the creation time of its newest valid
// snapshot-metadata archive file.
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/restorelookups/SnapTimestampMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::getSnapTimeStampByJobId";
constexpr int kSnapshotMetadataFile = 6;

}  // namespace

// Returns the database code itself, so a caller can tell DB_NO_DATA from a real error. timeStamp
// is set to 0 first and is nonzero only after a successful read, whatever it held before.
int ArchiveManagerHX::getSnapTimeStampByJobId(int jobId, int quadrelId, int& timeStamp) {
    timeStamp = 0;
    ArchFile file(nullptr);
    file.setIsolationType(amhx::kIsolationNoTran);
    file.setTop(1);
    file.setWhere("jobId = %d AND quadrelId = %d AND fileType = %d AND isValid = 1", jobId, quadrelId,
                  kSnapshotMetadataFile);
    // Descending order together with the limit of one row picks the newest file when a job has
    // several.
    file.setOrderBy("cTime DESC");
    const int rc = getOneRow(file, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().debug("getSnapTimeStampByJobId: %s", file.getErrorStr(rc));
        return rc;
    }
    timeStamp = file.getDataPtr()->cTime;
    return zk::db::DB_OK;
}

// Returns the result of the send, not the status: the outcome of the search travels only in the
// reply.
int ArchiveManagerHX::getSnapTimeStampByJobId(ZKA_GetSnapTimeStampReq_t* req) {
    ZKA_GetSnapTimeStampResp_t reply;
    const long long logJobId = static_cast<long long>(req->logJobId);
    const auto ids = amhx::columns32(req->jobId, req->quadrelId);
    int timeStamp = 0;
    // Ids that do not fit their 32-bit columns can match no row, so they are answered as no data
    // without a query. A jobId of 5000000000, for example, ends in kStatusNothingFound instead of
    // being cut down to the number of some other job.
    const int rc = ids ? getSnapTimeStampByJobId((*ids)[0], (*ids)[1], timeStamp) : zk::db::DB_NO_DATA;
    if (rc == zk::db::DB_NO_DATA) {
        log().DebugJob(kTag, logJobId, "No snap meta data archive file was found for input jobId [%lu] quadrelId [%lu]",
                       static_cast<unsigned long>(req->jobId), static_cast<unsigned long>(req->quadrelId));
        reply.status = amhx::kStatusNothingFound;
    } else if (rc != zk::db::DB_OK) {
        log().DebugJob(kTag, logJobId, "DB error [%d]", rc);
        reply.status = amhx::kStatusFailed;
    } else {
        reply.timeStamp = timeStamp;
    }
    return sendRequestReply(&reply, sizeof(reply));
}
