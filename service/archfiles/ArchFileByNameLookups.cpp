// One archive file by name with the volumes that hold it on the copy it is
// read from: the version-61 and version-80 requests.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/AfileByNameMsgs.h"
#include "service/archfiles/ArchFileByNameQuery.h"
#include "service/archfiles/VolumeList.h"

using namespace amhx::archfiles;

namespace {
constexpr const char* kTag61 = "AMHX::getArchFileByName61";
constexpr const char* kTag80 = "AMHX::getArchFileByName80";

// Finds the archive file and its volumes: 0, or the reply's failure status
// (1 nothing qualified or the name is unknown, 149 several files, 2 failure).
template <class Request>
int findWithVolumes(ArchiveManagerHX& hx, const char* tag, Request& req, const NameQuery& query,
                    ArchFileByName_t& found, VolumeList& volumes) {
    // The procedure object lives only as long as this call, which is why the row is copied into
    // found before returning.
    ArchFileByName proc(nullptr);
    const int rc = fetchFirstByName(proc, query);
    if (rc == zk::db::DB_NO_DATA) {
        hx.log().Debug(tag,
                       "No qualified archive file found for fileName [%s] appId [%ld], instanceId [%ld], clientId "
                       "[%ld], copyPrecedence [%ld], flags [%ld].",
                       query.name, static_cast<long>(req.appId), static_cast<long>(req.instanceId),
                       static_cast<long>(req.clientId), static_cast<long>(req.copyPrecedence),
                       static_cast<long>(req.flags));
        // This also covers request ids that do not fit their columns, for which fetchFirstByName
        // answers no row without running the procedure.
        return amhx::kStatusNothingFound;
    }
    if (rc != zk::db::DB_OK) {
        hx.log().Debug(tag, "%s", proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    proc.closeCursor();
    found = *proc.getDataPtr();
    if (isRefusal(found)) {
        const int status = refusalStatus(hx, tag, 0, found, query.name);
        // An unknown name (49) is folded into the same status 1 as an empty result, so these
        // requests never reply 49. A duplicate name keeps its 149 and an unknown reason its 2.
        return status == kNameNotFound ? amhx::kStatusNothingFound : status;
    }
    if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().DebugJob(tag, req.jobId,
                          "Found archFileId [%d] quadrelId [%d] archCopyId [%d] for fileName [%s] appId [%ld] "
                          "instanceId [%ld] clientId [%ld] copyPrecedence [%ld] flags [%ld].",
                          found.r_archFileId, found.r_quadrelId, found.r_archCopyId, query.name,
                          static_cast<long>(req.appId), static_cast<long>(req.instanceId),
                          static_cast<long>(req.clientId), static_cast<long>(req.copyPrecedence),
                          static_cast<long>(req.flags));
    // The volumes are read for the copy the procedure chose, not for one named by the request.
    // When this fails, found is already filled, so callers must go by the returned status and not
    // by the row.
    if (readVolumes(hx, found.r_archFileId, found.r_quadrelId, found.r_archCopyId, volumes) != zk::db::DB_OK)
        return amhx::kStatusFailed;
    if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().DebugJob(tag, req.jobId,
                          "Got [%zd] volumes in mediaGroup [%d] stream [%d] for archFileId [%d] quadrelId [%d] "
                          "archCopyId [%d]",
                          static_cast<size_t>(volumes.count()), found.r_mediaGroupId, found.r_streamNum,
                          found.r_archFileId, found.r_quadrelId, found.r_archCopyId);
    volumes.log(hx, tag, req.jobId);
    return 0;
}
// The row fields that the version-61 reply and the later entries share.
template <typename Entry>
void fillFoundFields(Entry& entry, const ArchFileByName_t& row, VolumeList& volumes) {
    // Shared by two entry types whose layouts differ, hence a template that assigns by field name.
    // It leaves the status alone; the caller sets that.
    entry.afile.quadrelId = widen(row.r_quadrelId);
    entry.afile.archGroupId = widen(row.r_archGroupId);
    entry.afile.archFileId = widen(row.r_archFileId);
    entry.appId = row.r_appId;
    entry.appType = row.r_appType;
    entry.archCopyId = row.r_archCopyId;
    entry.streamNum = row.r_streamNum;
    entry.mediaGroupId = row.r_mediaGroupId;
    entry.volumeCount = volumes.count();
    // The entry borrows the list's array. The list must not grow or go out of scope before the
    // reply is sent.
    entry.volumes = volumes.data();
}
}  // namespace

namespace amhx::archfiles {
// One entry of the version-80 reply and the pattern list from the procedure's row.
void fillByNameEntry(AfileByNameMsg_t& entry, const ArchFileByName_t& row, VolumeList& volumes) {
    fillFoundFields(entry, row, volumes);
    entry.creationTime = row.r_creationTime;
}
}  // namespace amhx::archfiles

int ArchiveManagerHX::getArchFileByName(ZKA_GetAfileByName61Req_t* req) {
    ZKA_GetAfileByName61Resp_t reply;
    // The bits 0x200 and 0x400 are not turned into options here, though the flags word itself
    // still reaches the procedure. The call also rewrites a copy precedence of -1 in the request,
    // so later log lines show 0.
    const NameQuery query = queryOfRequest(*req);  // both options 0 in this version
    ArchFileByName_t found;
    // Declared in the handler and not in the helper, because the reply points into it until
    // sendRequestReply returns.
    VolumeList volumes;
    reply.status = findWithVolumes(*this, kTag61, *req, query, found, volumes);
    if (reply.status == 0) {
        fillFoundFields(reply, found, volumes);
    }
    const int sent = sendRequestReply(&reply, sizeof(reply));
    // After a successful look-up the result is 0 whatever the send returned. After a failed one
    // the caller gets the send's result, and the look-up's status travels only in the reply.
    return reply.status == 0 ? 0 : sent;
}

int ArchiveManagerHX::getArchFileByName(ZKA_GetAfileByName80Req_t* req) {
    ZKA_GetAfileByName80Resp_t reply;
    NameQuery query = queryOfRequest(*req);
    // Each option becomes 0 or 1 from its own bit: flags of 0x600 set both, 0x200 only the first.
    query.firstOption = bit(req->flags, kFirstOption);
    query.secondOption = bit(req->flags, kSecondOption);
    ArchFileByName_t found;
    VolumeList volumes;
    // The status sits inside the nested entry, since this reply has none of its own. Filling the
    // entry afterwards does not touch it.
    reply.found.status = findWithVolumes(*this, kTag80, *req, query, found, volumes);
    if (reply.found.status == 0) {
        fillByNameEntry(reply.found, found, volumes);
        // The offset is sent only on request (bit 0x4000) and when positive; otherwise both words
        // stay 0, so a peer cannot tell an offset of 0 from one it did not ask for.
        if ((req->flags & kWantOffset) && found.r_offSet > 0) {
            reply.offSet = found.r_offSet;
            // The first word keeps the whole offset, not just its lower half. An offset of
            // 6442450944 (0x180000000) is sent as that value together with a high word of 1.
            reply.offSetHigh = found.r_offSet >> 32;
        }
    }
    const int sent = sendRequestReply(&reply, sizeof(reply));
    return reply.found.status == 0 ? 0 : sent;
}
