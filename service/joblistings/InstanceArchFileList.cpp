// The archive files of every instance that the job of one archive file backed
// up, as the catalogue's procedure lists them.
#include <cstdlib>
#include <vector>

#include "Db/Proc/archFileListAcrossInstance.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/joblistings/JobAfileEntries.h"
#include "service/joblistings/JobListingMsgs.h"

using amhx::widened;

namespace {

constexpr const char* kTag = "AMHX::getArchFileListForInstance";

// This listing carries no names: the three text pointers share one static empty string, so entries
// own nothing and can be copied freely.
AfileInfoListMsg_t entryOf(const ArchFileListAcrossInstance_t& row) {
    AfileInfoListMsg_t entry;
    entry.archFileId = widened(row.r_archFileId);
    entry.archGroupId = widened(row.r_agroupId);
    entry.quadrelId = widened(row.r_quadrelId);
    entry.name = entry.objName = entry.thirdText = const_cast<char*>("");
    entry.appId = widened(row.r_appId);
    entry.fileType = widened(row.r_fileType);
    entry.cTime = widened(row.r_cTime);
    entry.jobId = widened(row.r_jobId);
    entry.backupLevel = widened(row.r_backupLevel);
    entry.isValid = widened(row.r_isValid);
    return entry;
}

// Every row in the procedure's order: 0 when the rows ended, else the failed
// fetch's result. Ids too wide for their inputs name no archive file.
int readAcrossInstance(ArchFileListAcrossInstance& proc, const ZKA_GetAfileListForInstanceReq_t& req,
                       std::vector<AfileInfoListMsg_t>& entries) {
    // Both ids must fit 32-bit inputs. An archFileId of 5000000000 does not, so the procedure is
    // not run and the caller sees a successful read without rows, instead of the files of some
    // truncated id.
    const auto ids = amhx::columns32(req.archFileId, req.quadrelId);
    if (!ids) return zk::db::DB_OK;
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues((*ids)[0], (*ids)[1], static_cast<int>(req.flags));
    // State 0 lets the same getNextRow call fetch the first row as well as the later ones.
    int state = 0, rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) entries.push_back(entryOf(*proc.getDataPtr()));
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

}  // namespace

// Collects the rows first, since the size of the reply's array is known only at the end. An empty
// list is not an error here: no failure status is set, and the allocation is skipped, so calloc is
// not asked for zero elements.
int ArchiveManagerHX::getArchFileListForInstance(ZKA_GetAfileListForInstanceReq_t* req) {
    ZKA_GetAfileListForInstanceResp_t reply;
    std::vector<AfileInfoListMsg_t> rows;
    // Declared here and not in readAcrossInstance, because the error text is asked of the same
    // procedure object after the read has failed.
    ArchFileListAcrossInstance proc(nullptr);
    if (int rc = readAcrossInstance(proc, *req, rows); rc != 0) {
        log().Debug(kTag,
                    "Error in executing ArchFileListAcrossInstance IN AFId [%lu] Quadrelid [%lu] flags[%lu] with Error "
                    "Code [%d] : [%s]",
                    static_cast<unsigned long>(req->archFileId), static_cast<unsigned long>(req->quadrelId),
                    static_cast<unsigned long>(req->flags), rc, proc.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    } else if (!rows.empty()) {
        // The reply points to one plain block, separate from the vector, which has to be freed by
        // hand below.
        reply.entries = static_cast<AfileInfoListMsg_t*>(std::calloc(rows.size(), sizeof(AfileInfoListMsg_t)));
        if (!reply.entries) {
            log().Debug(kTag, ":%s:%d: Out of memory", __FILE__, __LINE__);
            reply.status = amhx::kStatusOutOfMemory;
        } else {
            for (size_t i = 0; i < rows.size(); ++i) reply.entries[i] = rows[i];
            // Set after the copy, and left alone when the allocation failed, so it matches the
            // array that is sent.
            reply.count = static_cast<uint32_t>(rows.size());
        }
    }
    sendRequestReply(&reply, sizeof(reply));
    // The array must last until the reply has gone out, so the free follows the send.
    std::free(reply.entries);
    return static_cast<int>(reply.status);
}
