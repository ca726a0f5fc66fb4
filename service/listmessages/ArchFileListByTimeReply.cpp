// The archive files of the backup cycle current at a time, for a peer.
#include <new>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/afilequeries/AfileListByTimeMsgs.h"
#include "service/listmessages/ListMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::getArchFileListByTime";
// The query's own result for an empty outcome, which is told apart from a real failure when the
// reply's status is chosen.
constexpr int kNothingQualified = 100;

// Copies the filters one for one. An includeAgedData of -1 is passed on as it is, not replaced
// here by the deployment's option.
GetArchFileListByTimeArgsHX_t argumentsOf(const ZKA_GetArchFileListByTimeReq_t& req) {
    GetArchFileListByTimeArgsHX_t args;
    args.appId = req.appId;
    args.backupSetId = req.backupSetId;
    args.instanceId = req.instanceId;
    args.appTypeId = req.appTypeId;
    args.clientId = req.clientId;
    args.dataType = req.dataType;
    args.beforeTime = req.beforeTime;
    args.input8 = req.input8;
    args.maxNumOfAfiles = req.maxNumOfAfiles;
    args.copyPrecedence = req.copyPrecedence;
    args.includeAgedData = req.includeAgedData;
    args.includeReplacedIndexFiles = req.includeReplacedIndexFiles;
    args.input13 = req.input13;
    return args;
}

// The entry borrows name instead of copying it, so the string behind it must outlive the send. The
// entry's reserved field keeps its zero.
ArchFileListByTimeMsg_t entryOf(const ArchFileListByTime_t& row, char* name) {
    ArchFileListByTimeMsg_t entry;
    entry.archFileId = row.archFileId;
    entry.name = name;
    entry.quadrelId = row.quadrelId;
    entry.archGroupId = row.archGroupId;
    entry.copyId = row.copyId;
    entry.appId = row.appId;
    entry.fileType = row.fileType;
    entry.createTime = row.createTime;
    entry.jobId = row.jobId;
    entry.backupLevel = row.backupLevel;
    entry.physicalSize = row.physicalSize;
    entry.logicalSize = row.logicalSize;
    entry.isSnapData = row.isSnapData;
    entry.isSnapCopy = row.isSnapCopy;
    entry.wasOriginalJobSnapBackup = row.wasOriginalJobSnapBackup;
    entry.AFFlags = row.AFFlags;
    return entry;
}

}  // namespace

// Runs the in-process query of the same name, chosen by its two pointer arguments, and turns the
// rows into wire entries. Both early exits send a reply with a status, no entries and a count of
// 0, so the peer gets an answer on those paths too.
int ArchiveManagerHX::getArchFileListByTime(ZKA_GetArchFileListByTimeReq_t* req) {
    ZKA_GetArchFileListByTimeResp_t reply;
    // Used for the log lines only; the query works from the value in args.
    const int agedOption = getIncludeAgedDataOption();
    GetArchFileListByTimeArgsHX_t args = argumentsOf(*req);
    GetArchFileListByTimeRetHX_t found;
    const int rc = getArchFileListByTime(&args, &found);
    if (rc != 0) {
        // A result of 100 gives the peer kStatusNothingFound and the milder log text; any other
        // nonzero result gives kStatusFailed. Both texts take the same arguments in the same
        // order, so a change to one format must be made to the other and to the list below.
        const bool none = rc == kNothingQualified;
        log().DebugJob(kTag, req->jobId,
                       none ? "No qualified archive file was found for appId [%d] backupSetId [%d] instanceId [%d] "
                              "appTypeId [%d] clientId [%d] dataType [%d] beforeTime [%d] maxNumOfAfiles [%d] "
                              "copyPrecedence [%d] includeAgedData [%d] includeReplacedIndexFiles [%d]"
                            : "Failed to get the archive files for appId [%d] backupSetId [%d] instanceId [%d] "
                              "appTypeId [%d] clientId [%d] dataType [%d] beforeTime [%d] maxNumOfAfiles [%d] "
                              "copyPrecedence [%d] includeAgedData [%d] includeReplacedIndexFiles [%d]",
                       req->appId, req->backupSetId, req->instanceId, req->appTypeId, req->clientId, req->dataType,
                       req->beforeTime, req->maxNumOfAfiles, req->copyPrecedence, agedOption,
                       req->includeReplacedIndexFiles);
        reply.status = none ? amhx::kStatusNothingFound : amhx::kStatusFailed;
        return sendRequestReply(&reply, sizeof(reply));
    }
    // These two vectors own the memory that the reply points into: entries holds the array and
    // names the strings. Both have to stay alive and unchanged until sendRequestReply returns.
    std::vector<std::string> names;
    std::vector<ArchFileListByTimeMsg_t> entries;
    try {
        // Both allocations for the arrays happen inside the try, as do the string copies, so
        // running out of memory becomes a status for the peer. The push_back calls further down
        // stay within the reserved capacity and do not allocate.
        names.reserve(found.afiles.size());
        entries.reserve(found.afiles.size());
        for (const ArchFileListByTime_t& row : found.afiles) names.emplace_back(row.name);
    } catch (const std::bad_alloc&) {
        log().DebugJob(kTag, req->jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
        reply.status = amhx::kStatusOutOfMemory;
        return sendRequestReply(&reply, sizeof(reply));
    }
    if (diagnosticLogging > 0)
        log().DebugJob(kTag, req->jobId,
                       "Found %d archive file for appId [%d] backupSetId [%d] instanceId [%d] appTypeId [%d] "
                       "clientId [%d] dataType [%d] beforeTime [%d] copyPrecedence [%d] includeAgedData [%d] "
                       "includeReplacedIndexFiles [%d]",
                       static_cast<int>(found.afiles.size()), req->appId, req->backupSetId, req->instanceId,
                       req->appTypeId, req->clientId, req->dataType, req->beforeTime, req->copyPrecedence, agedOption,
                       req->includeReplacedIndexFiles);
    // Pointers into names are taken only now that it is completely filled. The same index pairs a
    // row with its name, because names was built in the order of found.afiles.
    for (size_t i = 0; i < found.afiles.size(); ++i) {
        const ArchFileListByTime_t& row = found.afiles[i];
        if (diagnosticLogging > 0)
            log().DebugJob(kTag, req->jobId, "archFileId [%d] jobId [%d] archGroupId [%d] createTime [%d] filetype [%d]",
                           row.archFileId, row.jobId, row.archGroupId, row.createTime, row.fileType);
        entries.push_back(entryOf(row, names[i].data()));
    }
    // With no rows the peer gets count 0 and a null pointer, with the status still 0.
    reply.count = static_cast<uint32_t>(entries.size());
    reply.entries = entries.empty() ? nullptr : entries.data();
    // The result of this send is not passed on: a list that was found returns 0, while the early
    // exits return what the send gave.
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
