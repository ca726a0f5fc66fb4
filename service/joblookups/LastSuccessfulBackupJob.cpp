// The last successful backup job of an instance whose data is on a copy.
#include "Db/Proc/archGetLastBackupJobForInstanceAndCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/joblookups/JobLookupsMsgs.h"

// Looks up the last successful backup job for three keys, in two overloads. This one runs the
// procedure on the caller's transaction and fills the output pointers; without a row it returns
// the database code with jobId at 0 and the other outputs untouched. The request overload below
// narrows the keys, calls this one without a transaction and packs the result into a reply.
int ArchiveManagerHX::getLastSuccessfulBackupJobForInstanceAndCopy(int key1, int key2, int key3, long long* jobId,
                                                                   int* quadrelId, ZKBkpLevel* bkpLevel,
                                                                   ZKOpType* opType, long* servStartDate,
                                                                   ZKJobStatus* jobStatus, DBtran* tran) {
    ArchGetLastBackupJobForInstanceAndCopy lastJob(tran);
    lastJob.setValues(key1, key2, key3);
    *jobId = 0;
    const int rc = getOneRow(lastJob, false, -1, 0);
    if (rc != zk::db::DB_OK) return rc;
    const ArchGetLastBackupJobForInstanceAndCopy_t& row = *lastJob.getDataPtr();
    *jobId = row.r_jobId;
    *quadrelId = row.r_quadrelId;
    *bkpLevel = static_cast<ZKBkpLevel>(row.r_bkpLevel);
    *opType = static_cast<ZKOpType>(row.r_opType);
    *servStartDate = row.r_servStartDate;
    *jobStatus = static_cast<ZKJobStatus>(row.r_status);
    return 0;
}

int ArchiveManagerHX::getLastSuccessfulBackupJobForInstanceAndCopy(ZKA_GetBackupForInstanceAndCopyReq_t* req) {
    long long jobId = 0;
    int quadrelId = 0;
    ZKBkpLevel bkpLevel{};
    ZKOpType opType{};
    long servStartDate = 0;
    ZKJobStatus jobStatus{};
    // An instance, copy or subclient too wide for its column names no job.
    const auto keys = amhx::columns32(req->key1, req->key2, req->key3);
    // Keys that do not fit skip the query and take the same path as a look-up without a row.
    const int rc = keys ? getLastSuccessfulBackupJobForInstanceAndCopy((*keys)[0], (*keys)[1], (*keys)[2], &jobId,
                                                                       &quadrelId, &bkpLevel, &opType, &servStartDate,
                                                                       &jobStatus, nullptr)
                        : zk::db::DB_NO_DATA;
    ZKA_GetBackupForInstanceAndCopyResp_t reply;
    // No job found and a database error both become kStatusFailed, so the receiver cannot tell
    // them apart.
    if (rc != zk::db::DB_OK) {
        reply.status = amhx::kStatusFailed;
    } else {
        reply.jobId = jobId;
        // Passing through 32 unsigned bits leaves the upper half of the word zero. The quadrelId
        // below is sign-extended instead, so -1 there fills all 64 bits.
        reply.bkpLevel = static_cast<uint32_t>(bkpLevel);
        reply.opType = static_cast<uint32_t>(opType);
        reply.servStartDate = static_cast<uint64_t>(servStartDate);
        reply.jobStatus = static_cast<uint32_t>(jobStatus);
        reply.quadrelId = static_cast<uint64_t>(static_cast<int64_t>(quadrelId));
        reply.text = "";
    }
    sendRequestReply(&reply, sizeof(reply));
    return reply.status == amhx::kStatusSuccess ? 0 : amhx::kStatusFailed;
}
