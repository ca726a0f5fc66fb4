// The argument form of the SAP archive-file list: the archive files of one
// name and job in the order found, without media.
#include <cstdlib>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/saplistings/SapArchFileRows.h"
#include "service/saplistings/SapListMsgs.h"

namespace {

constexpr uint64_t kSapArgumentReply = 0x0D00007B;
constexpr const char* kTag = "AMHX::getArchFileListForSAP";

AfileListForSAPMsg_t entryOf(const ArchFileByNameJob_t& row) {
    AfileListForSAPMsg_t entry;
    entry.quadrelId = row.r_quadrelId;
    entry.archGroupId = row.r_archGroupId;
    entry.archFileId = row.r_archFileId;
    entry.afileFlags = amhx::saplistings::afileFlagsOf(row);
    entry.streamNum = row.r_streamNum;
    entry.backupJobId = row.r_jobId;
    return entry;
}

}  // namespace

// Answers a one-entry search. A reply goes out on all paths, with count 0 and null entries unless
// rows were found and memory was obtained.
int ArchiveManagerHX::getArchFileListForSAP(GetAfileListForSAPArgsHX_t* args) {
    amhx::saplistings::SapSearch search;
    search.tag = kTag;
    // The fields not named here keep their 0 defaults. The name is borrowed from args, which must
    // stay unchanged until the search is over.
    search.queries.push_back({.afileName = args->afileName.c_str(),
                              .quadrelId = args->quadrelId,
                              .appId = args->appId,
                              .jobId = args->jobId});
    search.copyPrecedence = args->copyPrecedence;
    search.includeAged = amhx::saplistings::includeAgedOf(args->flags);
    search.failedLine = "Failed to find archive file for appId [%lu], jobId[%lu]";
    search.noneLine = "No qualified archive file found for appId [%lu], jobId[%lu]";
    std::vector<ArchFileByNameJob_t> rows;
    ZKA_GetAfileListForSAPResp_t reply;
    reply.status = static_cast<uint64_t>(amhx::saplistings::collectRows(*this, search, rows));
    if (reply.status == amhx::kStatusSuccess) {
        log().Debug(kTag, "Total [%d] archive files found for appId [%lu], jobId[%lu]", static_cast<int>(rows.size()),
                    static_cast<unsigned long>(args->appId), static_cast<unsigned long>(args->jobId));
        // Success with a single query means at least one row, so the size is never 0 and a null
        // result can only mean that memory ran out.
        reply.entries = static_cast<AfileListForSAPMsg_t*>(std::calloc(rows.size(), sizeof(AfileListForSAPMsg_t)));
        if (!reply.entries) {
            log().Debug(kTag, ":%s:%d: Out of memory", __FILE__, __LINE__);
            reply.status = amhx::kStatusOutOfMemory;
        } else {
            // The count is set only once the array exists, so a failed allocation cannot announce
            // entries behind a null pointer.
            reply.count = static_cast<uint32_t>(rows.size());
            for (size_t k = 0; k < rows.size(); ++k) reply.entries[k] = entryOf(rows[k]);
        }
    }
    sendReply(kSapArgumentReply, &reply, sizeof(reply));
    // The reply points into this array, so it is released only after sending; free accepts the
    // null left by the other paths.
    std::free(reply.entries);
    // Finding nothing is a normal answer to the caller: the reply carries status 1 while the
    // method returns 0. A database error returns 2 both ways.
    return reply.status == amhx::kStatusNothingFound ? 0 : static_cast<int>(reply.status);
}
