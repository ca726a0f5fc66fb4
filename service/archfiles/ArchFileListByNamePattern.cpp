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

// The request's numbers as its log lines show them.
struct RequestIds {
    long appId, instanceId, clientId, precedence, flags;
};

RequestIds idsOf(const ZKA_GetAFileListByNamePattern100Req_t& req) {
    return {static_cast<long>(req.appId), static_cast<long>(req.instanceId), static_cast<long>(req.clientId),
            static_cast<long>(req.copyPrecedence), static_cast<long>(req.flags)};
}

// One listed archive file with the volumes that hold it: false when its
// volumes could not be read.
bool describeArchFile(ArchiveManagerHX& hx, long long jobId, const NameQuery& query, const RequestIds& ids,
                      const ArchFileByName_t& row, VolumeList& list, AfileByNameMsg_t& entry) {
    if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().DebugJob(kTag, jobId,
                          "Found archFileId [%d] quadrelId [%d] archCopyId [%d] for fileNamePattern [%s] appId [%ld] "
                          "instanceId [%ld] clientId [%ld] copyPrecedence [%ld] flags [%ld].",
                          row.r_archFileId, row.r_quadrelId, row.r_archCopyId, query.name, ids.appId,
                          ids.instanceId, ids.clientId, ids.precedence, ids.flags);
    if (readVolumes(hx, row.r_archFileId, row.r_quadrelId, row.r_archCopyId, list) != zk::db::DB_OK) return false;
    if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().DebugJob(kTag, jobId,
                          "Got [%zd] volumes in mediaGroup [%d] stream [%d] for archFileId [%d] quadrelId [%d] "
                          "archCopyId [%d]",
                          static_cast<size_t>(list.count()), row.r_mediaGroupId, row.r_streamNum, row.r_archFileId,
                          row.r_quadrelId, row.r_archCopyId);
    list.log(hx, kTag, jobId);
    fillByNameEntry(entry, row, list);
    return true;
}

// Sends the list of the rows found; on a failed volume read the entries
// filled so far go out, the others stay zero.
int sendList(ArchiveManagerHX& hx, const ZKA_GetAFileListByNamePattern100Req_t& req, const NameQuery& query,
             const std::vector<ArchFileByName_t>& rows) {
    ZKA_GetAFileListByNamePattern100Resp_t reply;
    std::vector<AfileByNameMsg_t> entries(rows.size());
    std::deque<VolumeList> volumes;  // each entry's list, kept in place until the send
    const RequestIds ids = idsOf(req);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!describeArchFile(hx, req.jobId, query, ids, rows[i], volumes.emplace_back(), entries[i])) {
            reply.status = amhx::kStatusFailed;
            break;
        }
    }
    reply.afileCount = static_cast<uint32_t>(entries.size());
    reply.afiles = entries.data();
    return hx.sendRequestReply(&reply, sizeof(reply));
}

int sendStatus(ArchiveManagerHX& hx, int status) {
    ZKA_GetAFileListByNamePattern100Resp_t reply;
    reply.status = status;
    return hx.sendRequestReply(&reply, sizeof(reply));
}
}  // namespace

int ArchiveManagerHX::getArchFileListByNamePattern(ZKA_GetAFileListByNamePattern100Req_t* req) {
    NameQuery query = queryOfRequest(*req);
    query.firstOption = bit(req->flags, kFirstOption);
    query.secondOption = 1;
    const RequestIds ids = idsOf(*req);
    std::vector<ArchFileByName_t> rows;
    ArchFileByName proc(nullptr);
    const int rc = fetchAll(proc, query, rows);
    proc.closeCursor();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag,
                    "Failed to find archive files for fileNamePattern [%s] appId [%ld], instanceId [%ld], clientId "
                    "[%ld], copyPrecedence [%ld], flags [%ld].",
                    query.name, ids.appId, ids.instanceId, ids.clientId, ids.precedence, ids.flags);
        log().Debug(kTag, "%s", proc.getErrorStr(rc));
        return sendStatus(*this, amhx::kStatusFailed);
    }
    // A refusal row names no archive file: it is never listed.
    std::erase_if(rows, [](const ArchFileByName_t& row) { return isRefusal(row); });
    if (rows.empty()) {
        log().Debug(kTag,
                    "No qualified archive file found for fileNamePattern [%s] appId [%ld], instanceId [%ld], "
                    "clientId [%ld], copyPrecedence [%ld], flags [%ld].",
                    query.name, ids.appId, ids.instanceId, ids.clientId, ids.precedence, ids.flags);
        return sendStatus(*this, amhx::kStatusNothingFound);
    }
    log().Debug(kTag,
                "Total [%d] archive files found for fileNamePattern [%s] appId [%ld] instanceId [%ld] clientId [%ld] "
                "copyPrecedence [%ld] flags [%ld].",
                static_cast<int>(rows.size()), query.name, ids.appId, ids.instanceId, ids.clientId, ids.precedence,
                ids.flags);
    return sendList(*this, *req, query, rows);
}
