// One use of a DataPipe interface pair given back at the end of a job's stream.
#include "Db/Proc/archFreePipeUseCount.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/log/DebugLevels.h"
#include "service/datapath/StreamMsgs.h"

using amhx::kStatusFailed;

namespace {
constexpr const char* kTag = "AMHX::freePipelineCount";
constexpr int kFreeOneUse = 2;
}  // namespace

int ArchiveManagerHX::freePipelineCount(ZKA_FreePipelineCountReq_t* req) {
    ZKA_FreePipelineCountResp_t reply;
    const auto jobId = static_cast<long long>(req->jobId);
    const char* src = req->srcInterface ? req->srcInterface : "";
    const char* dest = req->destInterface ? req->destInterface : "";
    const auto fail = [&] {
        reply.status = kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return kStatusFailed;
    };
    DBtran tran;
    if (const int rc = tran.startTran(); rc != zk::db::DB_OK) {
        log().DebugJob(kTag, jobId, "Error starting transaction: %s", tran.getErrorStr(rc));
        return fail();
    }
    {
        ArchFreePipeUseCount proc(&tran);
        // The job does not change what is freed; one too wide for its column
        // is no job (0), never the job of its low half.
        proc.setValues(src, dest, amhx::column32(req->jobId).value_or(0), kFreeOneUse);
        int state = 0;
        if (const int rc = getNextRow(proc, &state, -1, 0); rc != zk::db::DB_OK) {
            log().DebugJob(kTag, jobId, "Error in cursor freePipelineCount: %s", proc.getErrorStr(rc));
            tran.rollbackTran();
            return fail();
        }
        proc.closeCursor();  // the row's retVal says nothing the caller needs
    }
    if (const int rc = tran.commitTran(); rc != zk::db::DB_OK) {
        log().DebugJob(kTag, jobId, "Error committing transaction: [%d, %s]", rc, tran.getErrorStr(rc));
        tran.rollbackTran();
        return fail();
    }
    log().DebugLvl(kTag, kDebugNotable, "Succeed for srcInterface [%s] destInterface [%s]", src, dest);
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
