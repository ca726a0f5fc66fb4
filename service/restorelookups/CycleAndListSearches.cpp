// The last archive file of every backup cycle in a time range, and the archive
// files of a subclient between two dates.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "catalog/values/Times.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/ListReply.h"
#include "frame/records/Status.h"
#include "service/restorelookups/AfileSearchMsgs.h"
#include "service/restorelookups/ArchFileByTimeRows.h"

using namespace amhx::restorelookups;

namespace {
constexpr const char* kTagCycles = "AMHX::getLastAfileForEachCycle";
constexpr const char* kTagList = "AMHX::getAfileList";
using archmgr::catalog::values::kLatestTime;

// The braces fill the message by position, so their order must follow its field order. Each 32-bit
// column is widened with its sign before it becomes unsigned: -1 goes out as 0xFFFFFFFFFFFFFFFF,
// not as 0xFFFFFFFF.
LastAfileOfCycleMsg_t cycleEntry(const ArchFileByTime_t& row) {
    auto word = [](int value) { return static_cast<uint64_t>(int64_t{value}); };
    return {word(row.r_quadrelId), word(row.r_agroupId),    word(row.r_afileId), word(row.r_fileType),
            word(row.r_createTime), word(row.r_backupLevel), word(row.r_jobId),   word(row.r_copyId),
            static_cast<uint64_t>(row.r_physicalSize), static_cast<uint64_t>(row.r_logicalSize)};
}

// The last file of each cycle: a full backup closes the cycle before it.
struct CycleWalk {
    int32_t timeTo;
    // The latest file seen in the cycle still open; an r_afileId of 0 means that no row has come
    // yet.
    ArchFileByTime_t pending;
    // Kept so that finish can tell whether the pending file is already listed.
    ArchFileByTime_t lastAppended;
    std::vector<ArchFileByTime_t> entries;

    void append(const ArchFileByTime_t& row) {
        entries.push_back(row);
        lastAppended = row;
    }

    // Takes rows oldest first and returns false to stop the search. With timeTo 350, a full at
    // 100, an incremental at 200 and fulls at 300 and 400: the full at 300 appends the file of
    // 200, the full at 400 appends the file of 300, and then 400 > 350 ends the walk.
    bool visit(const ArchFileByTime_t& row) {
        // A repeated row must be skipped before the level test, or a full returned twice would
        // close its own cycle and be listed as that cycle's last file.
        if (sameArchFile(row, pending)) return true;
        if (row.r_backupLevel == kFullBackup) {
            // The first full of the range has nothing before it to close. The append comes before
            // the time test because even a full past timeTo proves that the pending file ended its
            // cycle.
            if (pending.r_afileId != 0) append(pending);
            if (row.r_createTime > timeTo) return false;
        }
        pending = row;
        return true;
    }

    void finish() {
        // Adds the last cycle when the rows ran out before another full closed it. If visit
        // stopped at a late full, pending was appended there and equals lastAppended, so it is not
        // listed twice.
        if (pending.r_createTime <= timeTo && !sameArchFile(pending, lastAppended)) append(pending);
    }
};
}  // namespace

int ArchiveManagerHX::getLastAfileForEachCycle(ZKA_GetLastAfileForEachCycleReq_t* req) {
    ArchFileByTimeInputs in;
    in.appId = req->appId;
    in.dataType = static_cast<long long>(req->filetype);
    // The search is given just its starting point and direction; the end of the range is enforced
    // by CycleWalk, which holds timeTo.
    in.time = req->timeFrom;
    in.searchForward = 1;
    in.selectionFlag = static_cast<int>(req->flags & kSelectionFlag);
    in.copyPrecedence = req->copyPrecedence;
    in.includeAgedData = (req->flags & amhx::kIncludeAgedData) ? 1 : 0;
    in.includeReplacedIndex = (req->flags & kReplacedIndexFlag) ? 1 : 0;
    CycleWalk walk{static_cast<int32_t>(req->timeTo), {}, {}, {}};
    const int rc =
        forEachArchFileByTime(*this, kTagCycles, in, [&](const ArchFileByTime_t& row) { return walk.visit(row); });
    // After a database error more files of the open cycle may have been missed, so its pending
    // file is not taken as the last one.
    if (rc == 0) walk.finish();

    ZKA_GetLastAfileForEachCycleResp_t reply;
    reply.status = rc != 0 ? amhx::kStatusFailed : amhx::kStatusSuccess;
    if (rc == 0 && walk.entries.empty()) {
        log().Debug(kTagCycles,
                    "No qualified archive file found for appId [%ld], filetype [%ld], timeFrom [%ld], timeTo [%ld], "
                    "copyPrecedence [%ld], flags[%ld].",
                    static_cast<long>(req->appId), static_cast<long>(req->filetype), static_cast<long>(req->timeFrom),
                    static_cast<long>(req->timeTo), static_cast<long>(req->copyPrecedence),
                    static_cast<long>(req->flags));
        reply.status = amhx::kStatusNothingFound;
    }
    if (!walk.entries.empty()) {
        // The entries gathered before a database error still go out.
        reply.entries = static_cast<LastAfileOfCycleMsg_t*>(
            std::malloc(walk.entries.size() * sizeof(LastAfileOfCycleMsg_t)));
        if (reply.entries) {
            for (size_t i = 0; i < walk.entries.size(); ++i) reply.entries[i] = cycleEntry(walk.entries[i]);
            // The count is set once the array is filled, so a failed allocation does not announce
            // entries that the reply lacks.
            reply.count = static_cast<uint32_t>(walk.entries.size());
        } else {
            // Replaces the status chosen above, a database failure included.
            reply.status = amhx::kStatusOutOfMemory;
        }
    }
    // The reply points at the array, so it must be sent before the array is freed.
    sendRequestReply(&reply, sizeof(reply));
    std::free(reply.entries);

    // Runs after the reply has gone out, and its reason and result are dropped, so it cannot
    // change what the caller receives.
    if (rc == 0 && diagnosticLogging > 0) {
        GetAfileByTimeArgsHX_t explain;
        explain.appId = req->appId;
        explain.dataType = static_cast<int64_t>(req->filetype);
        explain.time = 0;
        explain.copyPrecedence = req->copyPrecedence;
        explain.includeAgedData = in.includeAgedData;
        explain.includeReplacedIndex = in.includeReplacedIndex;
        int reason = 0;
        (void)getArchFileByTimeDiagnose(&explain, reason, nullptr);
    }
    return static_cast<int>(reply.status);
}

// Copies the request into the wider layout and lets the other overload do the work. The wide
// request's backupSetId keeps its default, and a beforeDate replaced there does not alter the
// caller's request.
int ArchiveManagerHX::getAfileList(ZKA_GetAfileListReq_t* req) {
    ZKA_GetAfileList110Req_t wide;
    wide.appId = req->appId;
    wide.filetype = req->filetype;
    wide.beforeDate = req->beforeDate;
    wide.afterDate = req->afterDate;
    wide.copyPrecedence = req->copyPrecedence;
    wide.flags = req->flags;
    return getAfileList(&wide);
}

int ArchiveManagerHX::getAfileList(ZKA_GetAfileList110Req_t* req) {
    // Zero means no upper limit. The request itself is changed, so the log lines below show the
    // substituted date.
    if (req->beforeDate == 0) req->beforeDate = kLatestTime;
    ArchFileByTimeInputs in;
    in.backupSetId = req->backupSetId;
    in.appId = req->appId;
    in.dataType = static_cast<long long>(req->filetype);
    in.time = static_cast<long long>(req->beforeDate);
    in.selectionFlag = static_cast<int>(req->flags & kSelectionFlag);
    in.copyPrecedence = req->copyPrecedence;
    in.includeAgedData = includeAgedDataOf(req->flags);
    in.includeReplacedIndex = 0;
    const auto afterDate = static_cast<int32_t>(req->afterDate);
    std::vector<ArchFileByTime_t> found;
    const int rc = forEachArchFileByTime(*this, kTagList, in, [&](const ArchFileByTime_t& row) {
        // Relies on rows arriving newest first: the first one older than afterDate ends the
        // search. With afterDate 100, rows at 300, 100 and 90 give the first two, since a file
        // created exactly at afterDate still counts.
        if (row.r_createTime < afterDate) return false;
        // Compares with the last file kept, so repeats are dropped when they are adjacent: A, A, B
        // gives A, B.
        if (found.empty() || !sameArchFile(row, found.back())) found.push_back(row);
        return true;
    });
    if (rc == 0 && found.empty())
        log().Debug(kTagList,
                    "No qualified archive file found for appId [%ld] filetype [%ld] beforeDate [%ld] afterDate [%ld] "
                    "copyPrecedence [%ld] includeAgedData[%d].",
                    static_cast<long>(req->appId), static_cast<long>(req->filetype),
                    static_cast<long>(req->beforeDate), static_cast<long>(req->afterDate),
                    static_cast<long>(req->copyPrecedence), in.includeAgedData);
    if (rc == 0 && !found.empty() && diagnosticLogging > 0) {
        log().Debug(kTagList,
                    "Found [%lu] archive files for appId [%lu] filetype [%lu] beforeDate [%lu] afterDate [%lu] "
                    "copyPrecedence [%lu] includeAgedData[%d].",
                    static_cast<unsigned long>(found.size()), static_cast<unsigned long>(req->appId),
                    static_cast<unsigned long>(req->filetype), static_cast<unsigned long>(req->beforeDate),
                    static_cast<unsigned long>(req->afterDate), static_cast<unsigned long>(req->copyPrecedence),
                    in.includeAgedData);
        for (const ArchFileByTime_t& row : found)
            log().Debug(kTagList,
                        "archFileId [%d] quadrelid [%d] archGroupId [%d] archCopyId [%d] jobId [%d] createTime [%d].",
                        row.r_afileId, row.r_quadrelId, row.r_agroupId, row.r_copyId, row.r_jobId, row.r_createTime);
    }
    ZKA_GetAfileListResp_t reply;
    // The failure flag is passed together with the rows gathered so far, so a search that broke
    // off is told apart from one that found nothing.
    return amhx::sendListReply<ArchiveFileIdMsg_t>(
        *this, 0x0D000102, &reply, sizeof(reply), amhx::ListReplyFields{reply.count, reply.entries, reply.status},
        rc != 0, found,
        [](ArchiveFileIdMsg_t& entry, const ArchFileByTime_t& row) {
            entry.quadrelId = static_cast<uint64_t>(int64_t{row.r_quadrelId});
            entry.archGroupId = static_cast<uint64_t>(int64_t{row.r_agroupId});
            entry.archFileId = static_cast<uint64_t>(int64_t{row.r_afileId});
        },
        [](ArchiveFileIdMsg_t&) {});
}
