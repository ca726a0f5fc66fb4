// A media agent sets the retention rule of a storage policy's default copy and
// the threshold of a library together: both change in one transaction or
// neither does. Only a media agent of one of the copy's data paths (or a
// caller in this process or the host process) may change them.
#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/mm/MMDataMoverLookups.h"
#include "platform/mm/MMDebug.h"
#include "retention/aging/AMAgingRule.h"
#include "service/common/CopyDataPathPeer.h"
#include "service/mediaagentqueries/CopyRetentionMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::setAgingRuleAndThreshold";

// Writes the copy's rule on tran, made when the copy has none: true when written.
bool writeRule(ArchiveManagerHX& hx, DBtran& tran, int copyId, const ZKA_SetAgingRuleAndThresholdReq_t& req) {
    AMAgingRule rule(static_cast<unsigned long>(copyId), &tran);
    const bool exists = rule.lookupAgingRule() == 0;
    rule.setDays(static_cast<long>(req.retentionDays));
    rule.setCycles(static_cast<long>(req.fullCycles));
    rule.setFlags(static_cast<long>(req.flags));
    if (exists) {
        if (rule.updateAgingRule() == 0) return true;
        hx.log().Debug(kTag, "Can not Update Aging Rule, Archive Group Copy [%d]", copyId);
        return false;
    }
    if (rule.createAgingRule() == 0) return true;
    hx.log().Debug(kTag, "Can not Creat Aging Rule, Archive Group Copy [%d]", copyId);
    return false;
}

}  // namespace

int ArchiveManagerHX::setAgingRuleAndThreshold(ZKA_SetAgingRuleAndThresholdReq_t* req) {
    ZKA_SetAgingRuleAndThresholdResp_t reply;
    reply.status = amhx::kStatusFailed;
    DBtran tran;
    ArchGroup policy(&tran);
    int rc = tran.startTran();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error starting transaction: %s", tran.getErrorStr(rc));
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    // A policy id too wide for its column names no policy.
    policy.setWhere("id = %lld", amhx::idValue(req->archGroupId));
    rc = getOneRow(&policy, false, -1, 0);
    if (rc != zk::db::DB_OK) log().Debug(kTag, "Failed with error [%d]: %s", rc, policy.getErrorStr(rc));
    const int copyId = policy.getDataPtr()->defaultCopy;
    MMDebug mmLog;
    ZKMMDBLibInfo library(mmLog);
    // A library id too wide for its column names no library; the threshold
    // is handed on as a 32-bit number.
    const auto libraryId = amhx::column32(static_cast<uint64_t>(req->libraryId));
    const bool changed =
        rc == zk::db::DB_OK && amhx::common::peerServesCopy(*this, kTag, 0, copyId) == PeerAccess::Allowed &&
        writeRule(*this, tran, copyId, *req) && libraryId &&
        library.setThresholdPercentage(*libraryId, static_cast<int>(req->thresholdPercentage), &tran) == 0;
    if (!changed) {
        tran.rollbackTran();
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    rc = tran.commitTran();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error committing transaction: [%d, %s]", rc, tran.getErrorStr(rc));
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    reply.status = amhx::kStatusSuccess;
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
