// Whether a subclient's snapshot jobs kept in other storage policies are all
// on media, else which one still waits and in which policy.
#include <cstring>
#include <memory>

#include "Db/Proc/archAreAllPreviousSnapsInOtherSPMaterialized.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/snapchecks/PreviousPolicySnapsMsgs.h"

namespace {

constexpr const char* kTag = "ArMgrHX::areAllSnapsInPreviousSPMaterialized";
constexpr const char* kHandlerTag = "ArchiveManagerHX::areAllSnapsInPreviousSPMaterialized";

}  // namespace

int ArchiveManagerHX::areAllSnapsInPreviousSPMaterialized(int appId, int archGroupId, bool& allMaterialized,
                                                          int& pendingJobId, std::string& pendingArchGroup) {
    allMaterialized = false;
    pendingJobId = 0;
    pendingArchGroup.clear();
    ArchAreAllPreviousSnapsInOtherSPMaterialized proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(appId, archGroupId);
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "ArchAreAllPreviousSnapsInOtherSPMaterialized failed to exceute with error[%d/%s]", rc,
                    proc.getErrorStr(rc));
        return rc;
    }
    const ArchAreAllPreviousSnapsInOtherSPMaterialized_t& row = *proc.getDataPtr();
    if (row.r_errCode != 0) {
        log().Debug(kTag, "ArchAreAllPreviousSnapsInOtherSPMaterialized returned error[%d]", row.r_errCode);
        return row.r_errCode;
    }
    allMaterialized = row.r_allMaterialized > 0;
    pendingJobId = row.r_pendingJobId;
    pendingArchGroup = row.r_pendingArchGroup;
    log().DebugLvl(kTag, kDebugDump,
                   "ArchAreAllPreviousSnapsInOtherSPMaterialized returned bAllJobsMaterialized - [%s], pendingJobId - "
                   "[%d], pendingJobQDId - [%d], pendingArchGroup - [%s]",
                   allMaterialized ? "true" : "false", pendingJobId, row.r_pendingQuadrelId, pendingArchGroup.c_str());
    return 0;
}

int ArchiveManagerHX::areAllSnapsInPreviousSPMaterialized(ZKA_AreAllSnapsInPreviousSPMaterializedReq_t* req) {
    ZKA_AreAllSnapsInPreviousSPMaterializedResp_t reply;
    m_event.Debug(kHandlerTag, "input params: appId [%lu], archGroupId [%lu]", static_cast<unsigned long>(req->appId),
                  static_cast<unsigned long>(req->archGroupId));
    bool allMaterialized = false;
    int pendingJobId = 0;
    std::string name;
    // A subclient or policy too wide for its column names no snapshot job: the
    // answer of a failed read, never the jobs of the id's low half.
    const auto ids = amhx::columns32(req->appId, req->archGroupId);
    reply.status = ids ? areAllSnapsInPreviousSPMaterialized((*ids)[0], (*ids)[1], allMaterialized, pendingJobId, name)
                       : zk::db::DB_NO_DATA;
    reply.allMaterialized = allMaterialized ? 1 : 0;
    reply.pendingJobId = pendingJobId;
    // The reply carries its own copy of the name, freed as soon as it is sent.
    const auto copy = std::make_unique<char[]>(name.size() + 1);
    std::memcpy(copy.get(), name.c_str(), name.size() + 1);
    reply.pendingArchGroup = copy.get();
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1)
        m_event.Debug(kHandlerTag, "Error sending response ZKA_ARE_ALL_SNAPS_IN_PREVIOUS_SP_MATERIALIZED_RESP - error [%d]",
                      sent);
    return sent;
}
