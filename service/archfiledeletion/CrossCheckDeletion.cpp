// Removal of one archive file that a database agent's cross-check found gone,
// through its own procedure, retried on lock time-outs and deadlocks.
#include <algorithm>

#include "Db/Proc/archDeleteOracleCCArchiveFiles.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/archfiledeletion/DeletionMsgs.h"

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
constexpr const char* kTag = "AMHX::deleteAfileByCrossCheck";

// The common rule, with the server's deadlock codes too and at least one retry.
amhx::RetryRule crossCheckRule(std::function<int()> bound) {
    amhx::RetryRule rule = amhx::lockTimeoutRule(std::move(bound));
    rule.retryCodes.insert(rule.retryCodes.end(), {1205, 1222});
    rule.minBound = 1;
    return rule;
}

// One run of the procedure: the fetch's code, else the procedure's retVal.
int deleteOnce(ArchiveManagerHX& hx, long archFileId, int archFileId32, int quadrelId32) {
    ArchDeleteOracleCCArchiveFiles proc(nullptr);
    proc.setValues(archFileId32, quadrelId32, 0);
    int state = 0;
    int rc = getNextRow(proc, &state, -1, 0);
    if (rc == DB_OK && (rc = proc.getDataPtr()->retVal) != 0)
        hx.log().Debug(kTag, "AMHX::deleteAfileByCrossCheck(): Stored procedure ArchDeleteOracleCCArchiveFiles failed.");
    if (rc != 0)
        hx.log().Debug(kTag, "AMHX::deleteAfileByCrossCheck(): Failed to delete archive file [%ld]: retCode:[%d] Error:[%s]",
                       archFileId, rc, proc.getErrorStr(rc));
    return rc;
}
}  // namespace

int ArchiveManagerHX::deleteAfileByCrossCheck(ZKA_DeleteAfileByCrossCheckReq_t* req) {
    const long archFileId = static_cast<long>(req->archFileId);
    int rc = DB_NO_DATA;  // ids too wide for their inputs name no archive file
    if (const auto ids = amhx::columns32(req->archFileId, req->quadrelId)) {
        int numRetry = 0;
        const amhx::RetryRule rule = crossCheckRule([&numRetry] {
            numRetry = std::max(amhx::getArchiveDBMaxRetryTimes(), 1);
            return numRetry;
        });
        rc = amhx::runWithRetries(rule, [&](int retryCount) {
            if (retryCount > 0 && diagnosticLogging > 0)
                log().Debug(kTag, "AMHX::deleteAfileByCrossCheck(): Failed due to deadlock. retryCount [%d], numRetry [%d]",
                            retryCount, numRetry);
            return deleteOnce(*this, archFileId, (*ids)[0], (*ids)[1]);
        });
    } else {
        log().Debug(kTag, "AMHX::deleteAfileByCrossCheck(): Failed to delete archive file [%ld]: retCode:[%d] Error:[%s]",
                    archFileId, rc, "an id out of range");
    }
    if (rc == 0 && diagnosticLogging > 0)
        log().Debug(kTag, "AMHX::deleteAfileByCrossCheck(): Deleted archive file [%ld]", archFileId);
    ZKA_DeleteAfileByCrossCheckResp_t reply;
    reply.status = rc == 0 ? 0 : amhx::kStatusFailed;
    sendRequestReply(&reply, sizeof(reply));
    return rc;
}
