// Every archive file whose name matches a pattern, each with the volumes that
// hold it: the version-100 list.
#include <deque>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/AfileByNameMsgs.h"
#include "service/archfiles/ArchFileByNameQuery.h"
#include "service/archfiles/VolumeList.h"

using namespace amhx::archfiles;

namespace {
constexpr const char* kTag = "AMHX::getArchFileListByNamePattern";

// Every row of the procedure: DB_OK, or the failed fetch's result.
int fetchAll(ArchFileByName& proc, const NameQuery& query, std::vector<ArchFileByName_t>& rows) {
    int rc = fetchFirstByName(proc, query);
    int state = 1;
    while (rc == zk::db::DB_OK) {
        rows.push_back(*proc.getDataPtr());
        rc = getNextRow(proc, &state, -1, 0);
    }
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}
}  // namespace

int ArchiveManagerHX::getArchFileListByNamePattern(ZKA_GetAFileListByNamePattern100Req_t* req) {
    ZKA_GetAFileListByNamePattern100Resp_t reply;
    NameQuery query = queryOfRequest(*req);
    query.firstOption = bit(req->flags, kFirstOption);
    query.secondOption = 1;
    const long appId = static_cast<long>(req->appId), instanceId = static_cast<long>(req->instanceId),
               clientId = static_cast<long>(req->clientId), precedence = static_cast<long>(req->copyPrecedence),
               flags = static_cast<long>(req->flags);
    std::vector<ArchFileByName_t> rows;
    ArchFileByName proc(nullptr);
    const int rc = fetchAll(proc, query, rows);
    proc.closeCursor();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag,
                    "Failed to find archive files for fileNamePattern [%s] appId [%ld], instanceId [%ld], clientId "
                    "[%ld], copyPrecedence [%ld], flags [%ld].",
                    query.name, appId, instanceId, clientId, precedence, flags);
        log().Debug(kTag, "%s", proc.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
        return sendRequestReply(&reply, sizeof(reply));
    }
    // A refusal row names no archive file: it is never listed.
    std::erase_if(rows, [](const ArchFileByName_t& row) { return isRefusal(row); });
    if (rows.empty()) {
        log().Debug(kTag,
                    "No qualified archive file found for fileNamePattern [%s] appId [%ld], instanceId [%ld], "
                    "clientId [%ld], copyPrecedence [%ld], flags [%ld].",
                    query.name, appId, instanceId, clientId, precedence, flags);
        reply.status = amhx::kStatusNothingFound;
        return sendRequestReply(&reply, sizeof(reply));
    }
    log().Debug(kTag,
                "Total [%d] archive files found for fileNamePattern [%s] appId [%ld] instanceId [%ld] clientId [%ld] "
                "copyPrecedence [%ld] flags [%ld].",
                static_cast<int>(rows.size()), query.name, appId, instanceId, clientId, precedence, flags);
    std::vector<AfileByNameMsg_t> entries(rows.size());
    std::deque<VolumeList> volumes;  // each entry's list, kept in place until the send
    for (size_t i = 0; i < rows.size(); ++i) {
        const ArchFileByName_t& row = rows[i];
        if (diagnosticLogging > 0)
            log().DebugJob(kTag, req->jobId,
                           "Found archFileId [%d] quadrelId [%d] archCopyId [%d] for fileNamePattern [%s] appId [%ld] "
                           "instanceId [%ld] clientId [%ld] copyPrecedence [%ld] flags [%ld].",
                           row.r_archFileId, row.r_quadrelId, row.r_archCopyId, query.name, appId, instanceId,
                           clientId, precedence, flags);
        VolumeList& list = volumes.emplace_back();
        if (readVolumes(*this, row.r_archFileId, row.r_quadrelId, row.r_archCopyId, list) != zk::db::DB_OK) {
            // The entries filled so far go out; the others stay zero.
            reply.status = amhx::kStatusFailed;
            break;
        }
        if (diagnosticLogging > 0)
            log().DebugJob(kTag, req->jobId,
                           "Got [%zd] volumes in mediaGroup [%d] stream [%d] for archFileId [%d] quadrelId [%d] "
                           "archCopyId [%d]",
                           static_cast<size_t>(list.count()), row.r_mediaGroupId, row.r_streamNum, row.r_archFileId,
                           row.r_quadrelId, row.r_archCopyId);
        list.log(*this, kTag, req->jobId);
        fillByNameEntry(entries[i], row, list);
    }
    reply.afileCount = static_cast<uint32_t>(entries.size());
    reply.afiles = entries.data();
    return sendRequestReply(&reply, sizeof(reply));
}
