// A SAP HANA job moves its subclient to the storage policy that the
// subclient's properties call for, once per job: the policy moved to is kept
// in a job option, and while it is there later requests of the job only read
// it back. Only a media agent of the subclient's policy (or a caller in this
// process or the server's other host process) may ask.
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/SubclientPolicyKinds.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "service/common/CopyDataPathPeer.h"
#include "service/mediaagentqueries/JobQueriesMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::setArchGroupBySubClientProperty";
constexpr int kPolicySwitchedOption = 98;
constexpr const char* kPolicySwitchedText = "Initial storage policy change for SAP HANA has been done";
using archmgr::catalog::values::kLogPolicyKind;

using Access = ArchiveManagerHX::PeerAccess;

// The default copy of the subclient's policy of that kind (the log policy for
// kind 4, else the data policy): 0 with copyId, or the read's result.
int defaultCopyOfSubclientPolicy(int appId, int policyKind, int& copyId, std::string& error) {
    APP_Application subclient(nullptr);
    subclient.setIsolationType(amhx::kIsolationNoTran);
    subclient.setWhere("id = %d", appId);
    int rc = getOneRow(&subclient, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        error = subclient.getErrorStr(rc);
        return rc;
    }
    const APP_Application_t& row = *subclient.getDataPtr();
    ArchGroupCopy copy(nullptr);
    copy.setIsolationType(amhx::kIsolationNoTran);
    copy.setWhere("id = (SELECT defaultCopy FROM archGroup WHERE id = %d)",
                  policyKind == kLogPolicyKind ? row.logArchGrpID : row.dataArchGrpID);
    rc = getOneRow(&copy, false, -1, 0);
    if (rc == zk::db::DB_OK)
        copyId = copy.getDataPtr()->id;
    else
        error = copy.getErrorStr(rc);
    return rc;
}

Access peerServesSubclientPolicy(ArchiveManagerHX& hx, const ZKA_SetArchGroupBySubClientPropertyReq_t& req) {
    if (hx.requestFromHostProcess()) return Access::Allowed;
    int copyId = 0;
    std::string error;
    const int rc = defaultCopyOfSubclientPolicy(req.appId, req.policyKind, copyId, error);
    if (rc == zk::db::DB_NO_DATA) {
        hx.log().DebugJob(kTag, req.jobId, "Subclient [%d] has no storage policy copy: the request is refused.",
                          req.appId);
        return Access::Refused;
    }
    if (rc != zk::db::DB_OK) {
        hx.log().DebugJob(kTag, req.jobId, "Failed to read the storage policy copy of subclient [%d]: %s", req.appId,
                          error.c_str());
        return Access::Failed;
    }
    return amhx::common::peerServesCopy(hx, kTag, req.jobId, copyId);
}

void switchSubclientPolicyOnce(ArchiveManagerHX& hx, const ZKA_SetArchGroupBySubClientPropertyReq_t& req,
                               ZKA_SetArchGroupBySubClientPropertyResp_t& reply) {
    ZKManageDBForJM jobs(nullptr);
    long long recorded = 0;
    const int readRc = jobs.getJobOptions(req.quadrelId, static_cast<unsigned long>(req.jobId), kPolicySwitchedOption,
                                          recorded, nullptr);
    if (readRc != zk::db::DB_OK && readRc != zk::db::DB_NO_DATA)
        hx.log().DebugJob(kTag, req.jobId, "Failed to read job option JM_SAP_HANA_HAVE_ARCHGRP_CHANGED: error [%d]",
                          readRc);
    if (readRc == zk::db::DB_OK && recorded != 0) {
        hx.log().DebugJob(kTag, req.jobId,
                          "Staorge policy has been changed for current job [%d], skip the update for client [%d], "
                          "subclient [%d]",
                          req.jobId, req.clientId, req.appId);
        reply.archGroupId = static_cast<uint32_t>(recorded);
        return;
    }
    int newPolicyId = 0;
    const int rc =
        hx.tryStoragePolicyUpdateForSubclient(req.clientId, req.appId, req.quadrelId, req.policyKind, newPolicyId);
    if (rc != amhx::kStatusSuccess) {
        hx.log().DebugJob(kTag, req.jobId, "Failed to update storage policy for client [%d], subclient [%d]",
                          req.clientId, req.appId);
        reply.status = rc;
        return;
    }
    // The move is done whether or not it is recorded: answer the policy moved to.
    reply.archGroupId = static_cast<uint32_t>(newPolicyId);
    if (!jobs.insertJobOptions(req.quadrelId, static_cast<unsigned long>(req.jobId), kPolicySwitchedOption,
                               kPolicySwitchedText, newPolicyId, "", true))
        hx.log().DebugJob(kTag, req.jobId,
                          "Failed to insert job option JM_SAP_HANA_HAVE_ARCHGRP_CHANGED after update storage policy");
}

}  // namespace

int ArchiveManagerHX::setArchGroupBySubClientProperty(ZKA_SetArchGroupBySubClientPropertyReq_t* req) {
    log().DebugJob(kTag, req->jobId, "Input: jobId [%d] quadrelId [%d] clientId [%d] appId [%d]", req->jobId,
                   req->quadrelId, req->clientId, req->appId);
    ZKA_SetArchGroupBySubClientPropertyResp_t reply;
    if (peerServesSubclientPolicy(*this, *req) != Access::Allowed)
        reply.status = amhx::kStatusFailed;
    else
        switchSubclientPolicyOnce(*this, *req, reply);
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1)
        log().DebugJob(kTag, req->jobId,
                       "Error: Falied to send response ZKA_SET_ARCHGROUP_BY_SUBCLIENT_PROPERTY_RESP - error [%d]",
                       sent);
    return static_cast<int>(reply.status);
}
