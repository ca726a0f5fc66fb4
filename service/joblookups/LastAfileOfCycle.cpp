// The last archive file of the backup cycle of an archive file.
#include "Db/Proc/ArchGetLastAfileOfCycle.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/joblookups/JobLookupsMsgs.h"
#include "service/joblookups/RowReader.h"

namespace {
// Finds the last archive file of the cycle that a given archive file belongs to. The request's ids
// are narrowed and bound to a procedure, one row is fetched, and fillFrom copies it into the
// reply. A reply goes out on success and on failure alike, and the return value follows its
// status.
constexpr const char* kTag = "AMHX::getLastAfileOfCycle";

void fillFrom(ZKA_GetLastAfileOfCycleResp_t& reply, const ArchGetLastAfileOfCycle_t& row) {
    reply.archFileId = amhx::widened(row.r_archFileId);
    reply.archGroupId = amhx::widened(row.r_archGroupId);
    reply.quadrelId = amhx::widened(row.r_quadrelId);
    // Only the pointer is stored, so the cursor that owns the row has to outlive the sending of
    // the reply.
    reply.archFileName = row.r_archFileName;
    reply.jobId = amhx::widened(row.r_jobId);
    reply.appId = amhx::widened(row.r_appId);
    reply.fileType = amhx::widened(row.r_fileType);
    reply.cTime = amhx::widened(row.r_cTime);
    reply.bkpLevel = amhx::widened(row.r_bkpLevel);
}
}  // namespace

int ArchiveManagerHX::getLastAfileOfCycle(ZKA_GetLastAfileOfCycleReq_t* req) {
    ZKA_GetLastAfileOfCycleResp_t reply;
    const auto archFileId = static_cast<unsigned long>(req->archFileId);
    const auto quadrelId = static_cast<unsigned long>(req->quadrelId);
    ArchGetLastAfileOfCycle cycle(nullptr);
    cycle.setIsolationType(amhx::kIsolationNoTran);
    const auto ids = amhx::columns32(req->archFileId, req->quadrelId);
    int rc = zk::db::DB_NO_DATA;  // an id too wide for its column names no archive file
    if (ids) {
        cycle.setValues((*ids)[0], (*ids)[1], static_cast<int>(req->retFileType));
        rc = getOneRow(cycle, false, -1, 0);
    }
    // Bound before the result is known; its fields count only once rc is DB_OK.
    const ArchGetLastAfileOfCycle_t& row = *cycle.getDataPtr();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "DB Error retrieving archFile [%lu] quadrel [%lu]: %s", archFileId, quadrelId,
                    cycle.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    } else if (row.r_retCode != 0) {
        // The fetch worked but the procedure reported a failure of its own. Its code appears only
        // in the log, while the reply carries the general kStatusFailed.
        log().Debug(kTag, "ArchGetLastAfileOfCycle returned error code [%d] for archFile [%lu] quadrel [%lu]",
                    row.r_retCode, archFileId, quadrelId);
        reply.status = amhx::kStatusFailed;
    } else {
        fillFrom(reply, row);
    }
    // Must happen while cycle is still in scope, because archFileName points to its row.
    sendRequestReply(&reply, sizeof(reply));
    // fillFrom does not touch status, so a filled reply still has the 0 it started with.
    if (reply.status != amhx::kStatusSuccess) return amhx::kStatusFailed;
    if (diagnosticLogging > 0)
        log().Debug(kTag,
                    "Got the last archFile [%lu] of cycle for input archFile [%lu] quadrel [%lu] retFileType [%lu]",
                    static_cast<unsigned long>(reply.archFileId), archFileId, quadrelId,
                    static_cast<unsigned long>(req->retFileType));
    return 0;
}
