// The content-indexing progress report of version 110: four item counters of
// the job's admin statistics row, set (not added to) in one transaction.
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/snapchecks/IndexingStatsMsgs.h"

namespace {

// Overwrites four counters of a job's statistics row and replies with the outcome. setCounters
// makes one attempt in its own transaction and reports twice: its return value tells the retry
// rule whether to try again, and status tells the handler how the attempt ended. The handler runs
// it under the lock-timeout rule, extended by one code, and sends the reply after the last
// attempt. Repeating is harmless to the figures because each attempt writes the same absolute
// values.
constexpr const char* kTag = "AMHX::updateContentIndexingStats";

// The code for the retry rule; status says how the attempt ended.
int setCounters(ArchiveManagerHX& hx, const ZKA_SetContentIndexingStats110Req_t& req, DBtran& tran, int retryCount,
                int& status) {
    // Reset on each attempt, so that a success after a failed try does not keep the earlier
    // failure.
    status = 0;
    if (int rc = tran.startTran(); rc != 0) {
        hx.log().DebugJob(kTag, req.jobId, "Error starting transaction: %s", tran.getErrorStr(rc));
        status = amhx::kStatusFailed;
        // Returning 0 rather than rc keeps the retry rule from seeing an error code, while status
        // still carries the failure to the reply.
        return 0;
    }
    JMAdminJobStatsTable stats(&tran);
    stats.setWhere("jobId = %lld AND quadrelId = %d", amhx::idValue(req.jobId), kLocalDeployment);
    if (int rc = stats.rowUpdate(
            "SuccessIndex = %llu, skippedItems = %llu, failindex = %llu, embeddedObjects = %llu",
            static_cast<unsigned long long>(req.successItems), static_cast<unsigned long long>(req.skippedItems),
            static_cast<unsigned long long>(req.failItems), static_cast<unsigned long long>(req.folderItems));
        rc != 0) {
        // Ends the transaction before returning, because the next attempt starts again on the same
        // tran object.
        tran.rollbackTran();
        status = amhx::kStatusFailed;
        hx.log().DebugJob(kTag, req.jobId,
                          "Failed to update JM content indexing stats for jobid [%lu] retryCount [%d]: %d,%s",
                          static_cast<unsigned long>(req.jobId), retryCount, rc, stats.getErrorStr(rc));
        // The update's own code goes back to the rule, which compares it with its retry codes;
        // DB_NO_DATA is one of them here.
        return rc;
    }
    if (int rc = tran.commitTran(); rc != 0) {
        hx.log().DebugJob(kTag, req.jobId, "Error committing transaction: [%d, %s]", rc, tran.getErrorStr(rc));
        status = amhx::kStatusFailed;
        return rc;
    }
    return 0;
}

}  // namespace

int ArchiveManagerHX::updateContentIndexingStats(ZKA_SetContentIndexingStats110Req_t* req) {
    // An update that found no row is tried again too: the job's row may not be written yet.
    amhx::RetryRule rule = amhx::lockTimeoutRule([] { return amhx::getArchiveDBMaxRetryTimes(); });
    rule.retryCodes.push_back(zk::db::DB_NO_DATA);
    DBtran tran;
    int status = 0;
    // The lambda shares tran and status across attempts, so status afterwards describes the last
    // one.
    amhx::runWithRetries(rule, [&](int retryCount) { return setCounters(*this, *req, tran, retryCount, status); });
    ZKA_SetContentIndexingStats110Resp_t reply;
    reply.status = static_cast<uint64_t>(status);
    if (sendRequestReply(&reply, sizeof(reply)) != 1) {
        log().DebugJob(kTag, req->jobId, "Error replying updated content indexing stats request.");
        // A lost reply outranks the update's result: this is returned even if the counters were
        // committed.
        return amhx::kStatusReplyNotSent;
    }
    if (status == 0)
        log().DebugJob(kTag, req->jobId,
                       "Successfully updated content indexing stats for jobid [%lu], SuccessItems = [%llu], "
                       "skippedItems = [%llu], failItems = [%llu], folderItems = [%llu]",
                       static_cast<unsigned long>(req->jobId), static_cast<unsigned long long>(req->successItems),
                       static_cast<unsigned long long>(req->skippedItems),
                       static_cast<unsigned long long>(req->failItems),
                       static_cast<unsigned long long>(req->folderItems));
    return status;
}
