// The archive files of a job on the default copy of an archive file's storage
// policy, oldest first, with their creation times and sizes.
#include <cstdlib>
#include <vector>

#include "Db/Cursor/archFileCopyByJob.h"
#include "Db/Tbl/archFile.h"
#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilecopyinfo/CopyInfoMsgs.h"

namespace {

// Lists the archive files a job has on one copy. The archive file's row leads to its storage
// policy, the policy gives the default copy, and the cursor then runs over the requested job, that
// quadrel and that copy. Each read needs the one before it. Rows gather in a vector and are copied
// to a heap block for the reply.
constexpr const char* kTag = "AMHX::LoadArchFileSizes";

// Ids and times pass through int64_t before becoming unsigned, so a negative value keeps its sign
// bits: -1 becomes 64 one bits.
ArchFileInfoMsg_t sizesOf(const ArchFileCopyByJob_t& row) {
    ArchFileInfoMsg_t entry;
    entry.archFileId = static_cast<uint64_t>(static_cast<int64_t>(row.archFileId));
    entry.cTime = static_cast<uint64_t>(static_cast<int64_t>(row.createTime));
    entry.physicalSize = static_cast<uint64_t>(row.physicalSize);
    entry.logicalSize = static_cast<uint64_t>(row.logicalSize);
    return entry;
}

}  // namespace

int ArchiveManagerHX::LoadArchFileSizes(ZKA_LoadArchFileSizesReq_t* req) {
    ZKA_LoadArchFileSizesResp_t reply;
    const long long jobId = req->jobId;
    // Sends the failure reply and hands rc back, so the peer sees kStatusFailed while the caller
    // gets the database code. The reply is captured by reference: fields filled in before the
    // failure go out with it.
    auto fail = [&](int rc) {
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return rc;
    };
    // Ids too wide for their columns name no archive file, as one that does not
    // exist; a job too wide names no job, and so no archive files.
    const auto ids = amhx::columns32(req->archFileId, req->quadrelId);
    if (!ids) {
        log().DebugJob(kTag, jobId, "Archive file [%llu] quadrelId [%llu] does not fit its column",
                       static_cast<unsigned long long>(req->archFileId),
                       static_cast<unsigned long long>(req->quadrelId));
        return fail(zk::db::DB_NO_DATA);
    }
    const auto [archFileId, quadrelId] = *ids;
    ArchFile afile(nullptr);
    afile.setIsolationType(amhx::kIsolationNoTran);
    afile.setWhere("id = %d AND quadrelId = %d", archFileId, quadrelId);
    int rc = getOneRow(afile, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().DebugJob(kTag, jobId, "Encountered a DB error for archFileId [%d] quadrelId [%d]: %s", archFileId,
                       quadrelId, afile.getErrorStr(rc));
        return fail(rc);
    }
    // This is the job stored with the archive file, which may differ from the requested jobId that
    // the listing below uses.
    reply.jobId = static_cast<uint32_t>(afile.getDataPtr()->jobId);
    reply.quadrelId = static_cast<uint32_t>(afile.getDataPtr()->quadrelId);
    const int policyId = afile.getDataPtr()->archGroupId;
    ArchGroup policy(nullptr);
    policy.setIsolationType(amhx::kIsolationNoTran);
    policy.setWhere("id = %d", policyId);
    rc = getOneRow(policy, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().DebugJob(kTag, jobId, "Encountered a DB error for archGroupId [%d]: %s", policyId,
                       policy.getErrorStr(rc));
        return fail(rc);
    }
    std::vector<ArchFileInfoMsg_t> sizes;
    ArchFileCopyByJob copies(nullptr);
    if (const auto job = amhx::column32(req->jobId)) {
        copies.setIsolationType(amhx::kIsolationNoTran);
        copies.setValues(*job, quadrelId, policy.getDataPtr()->defaultCopy);
        int state = 0;
        // The loop stops at the first code other than DB_OK, whether the rows ran out or a read
        // failed; rc tells the two apart afterwards.
        while ((rc = getNextRow(copies, &state, -1, 0)) == zk::db::DB_OK)
            sizes.push_back(sizesOf(*copies.getDataPtr()));
    } else {
        // A job that cannot be in the column takes the path of a job without rows: a successful
        // reply with count 0.
        rc = zk::db::DB_NO_DATA;
    }
    // A read that fails midway discards the rows gathered so far, so a partial list is not sent.
    if (rc != zk::db::DB_NO_DATA) {
        log().DebugJob(kTag, jobId, "Encountered a DB error for archFileId [%d] quadrelId [%d]: %s", archFileId,
                       quadrelId, copies.getErrorStr(rc));
        return fail(rc);
    }
    // With no rows, entries stays null and count 0. Otherwise the block holds one 32-byte record
    // per row, so three rows take 96 bytes.
    if (!sizes.empty()) {
        reply.entries = static_cast<ArchFileInfoMsg_t*>(std::malloc(sizes.size() * sizeof(ArchFileInfoMsg_t)));
        if (!reply.entries) {
            log().DebugJob(kTag, jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
            reply.status = amhx::kStatusOutOfMemory;
            sendRequestReply(&reply, sizeof(reply));
            return amhx::kStatusOutOfMemory;
        }
        for (size_t i = 0; i < sizes.size(); ++i) reply.entries[i] = sizes[i];
        reply.count = static_cast<uint32_t>(sizes.size());
    }
    // A failed send is only logged; the method still returns 0.
    if (const int sent = sendRequestReply(&reply, sizeof(reply)); sent != 1)
        log().DebugJob(kTag, jobId, "Error sending response: [%d]", sent);
    // The block may be freed only after the send has used it. Freeing null, as for an empty list,
    // does nothing.
    std::free(reply.entries);
    return 0;
}
