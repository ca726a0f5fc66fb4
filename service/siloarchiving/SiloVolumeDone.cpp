// A media agent reports a volume archived by the silo copy: the volume is
// marked migrated in a transaction of the handler's own, rolled back unless the
// procedure answers and the commit succeeds.
#include "Db/Proc/archSetSiloVolumeMigrated.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/siloarchiving/SiloMsgs.h"
#include "service/siloarchiving/SiloPeer.h"

namespace {

constexpr const char* kTag = "AMHX::SetSiloVolumeDone";

// Status 0 or 2 in the reply; the result is 0, or the database code of a
// failed start or commit.
int markMigrated(EvDebug& log, const ZKA_SetSiloVolumeDoneReq_t& req, ZKA_SetSiloVolumeDoneResp_t& reply) {
    const auto jobId = static_cast<long long>(req.jobId);
    const auto volumeId = static_cast<unsigned long>(req.siloVolumeId);
    reply.status = amhx::kStatusFailed;
    DBtran tran;
    ArchSetSiloVolumeMigrated proc(&tran);
    if (const int rc = tran.startTran(); rc != zk::db::DB_OK) {
        log.DebugJob(kTag, jobId, "Error starting transaction: %s", tran.getErrorStr(rc));
        return rc;
    }
    // A volume id that a 32-bit input cannot hold names no volume.
    const auto volume = amhx::column32(req.siloVolumeId);
    int rc = zk::db::DB_NO_DATA;
    if (volume) {
        proc.setValues(*volume);
        rc = getOneRow(proc, false, -1, 0);
    }
    if (rc != zk::db::DB_OK) {
        tran.rollbackTran();
        log.DebugJob(kTag, jobId, "Encountered a DB error for siloVolume [%lu]: %s", volumeId,
                     volume ? proc.getErrorStr(rc) : "no such volume");
        return zk::db::DB_OK;
    }
    if (const int commit = tran.commitTran(); commit != zk::db::DB_OK) {
        log.DebugJob(kTag, jobId, "Error committing transaction: [%d, %s]", commit, tran.getErrorStr(commit));
        tran.rollbackTran();
        return commit;
    }
    reply.status = amhx::kStatusSuccess;
    log.DebugJob(kTag, jobId, "Set siloVolume [%lu] migrated numOfAFs [%d]", volumeId, proc.getDataPtr()->numOfAFs);
    return zk::db::DB_OK;
}

}  // namespace

int ArchiveManagerHX::SetSiloVolumeDone(ZKA_SetSiloVolumeDoneReq_t* req) {
    ZKA_SetSiloVolumeDoneResp_t reply;
    int result = amhx::kStatusSuccess;
    if (amhx::siloarchiving::peerIsMediaAgent(*this, kTag, static_cast<long long>(req->jobId)) != PeerAccess::Allowed)
        reply.status = amhx::kStatusFailed;
    else
        result = markMigrated(log(), *req, reply);
    if (const int sent = sendRequestReply(&reply, sizeof(reply)); sent != 1)
        log().DebugJob(kTag, static_cast<long long>(req->jobId), "Error sending response: [%d]", sent);
    return result;
}
