// The archive files found through one archive file name (with flag 0x2000 the
// other archive files of the named file's job, the named one last), with the
// volumes that hold the named archive file on its copy.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/AfileByNameMsgs.h"
#include "service/archfiles/ArchFileByNameQuery.h"
#include "service/archfiles/VolumeList.h"
#include "service/joblistings/JobListingMsgs.h"

using amhx::widened;
using namespace amhx::archfiles;

namespace {

constexpr const char* kTag = "AMHX::getArchFileListForJobByAFName";
constexpr uint64_t kListTheJob = 0x2000;
constexpr uint64_t kByNameListing = 0x8000;
// Set in an entry's flags to say that its jobId field carries an offset and not a job id.
constexpr uint64_t kOffsetMark = 0x4000;

// One kept archive file and the name its entry points to once copied.
struct NamedAfile {
    AfileInfoListMsg_t entry;
    std::string name;
};

// Copies one row into an entry and a separate string. The entry's name is not pointed at that
// string yet, because the strings can move while the vector of kept rows grows.
NamedAfile keptRow(const ArchFileByName_t& row, bool wantOffset) {
    NamedAfile kept;
    kept.entry.archFileId = widened(row.r_archFileId);
    kept.entry.archGroupId = widened(row.r_archGroupId);
    kept.entry.quadrelId = widened(row.r_quadrelId);
    kept.name = row.r_archFileName;
    // With the option set, an offset of 4096 gives jobId 4096 and the mark 0x4000 in flags. An
    // offset of 0 leaves both alone, so a reader must test the mark before using jobId as an
    // offset.
    if (wantOffset && row.r_offSet != 0) {
        kept.entry.jobId = static_cast<uint64_t>(row.r_offSet);
        kept.entry.flags |= kOffsetMark;
    }
    return kept;
}

// Every row of the procedure; last holds the final one. 0 when the rows
// ended, else the failed fetch's result (logged).
int readNamedFiles(ArchiveManagerHX& hx, const ZKA_GetAfileByName80Req_t& req, const NameQuery& query,
                   std::vector<NamedAfile>& kept, ArchFileByName_t& last) {
    ArchFileByName proc(nullptr);
    int rc = fetchFirstByName(proc, query);
    // The state starts at 1 because fetchFirstByName has already fetched the first row; the
    // listings that let getNextRow fetch it start at 0.
    for (int state = 1; rc == zk::db::DB_OK; rc = getNextRow(proc, &state, -1, 0)) {
        // Copied on each round, since only the next fetch shows whether this row was the last, the
        // one that describes the named file.
        last = *proc.getDataPtr();
        kept.push_back(keptRow(last, (req.flags & kWantOffset) != 0));
    }
    // Running out of rows is the normal end, also when there was none at all: the caller then sees
    // success with nothing kept.
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    hx.log().DebugJob(kTag, req.jobId, "%s", proc.getErrorStr(rc));
    return rc;
}

// The reply's archive files, each with a copy of its name; null when the
// array cannot be allocated (logged).
AfileInfoListMsg_t* entryArray(ArchiveManagerHX& hx, long long jobId, std::vector<NamedAfile>& kept) {
    // The caller releases this with std::free. It must not pass an empty vector, for which calloc
    // may return null and look like a lack of memory.
    auto* entries = static_cast<AfileInfoListMsg_t*>(std::calloc(kept.size(), sizeof(AfileInfoListMsg_t)));
    if (!entries) {
        hx.log().DebugJob(kTag, jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
        return nullptr;
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        AfileInfoListMsg_t& e = entries[i];
        e = kept[i].entry;
        // Points into the kept string, so kept must neither change nor go away until the reply is
        // sent.
        e.name = kept[i].name.data();
        e.objName = e.thirdText = const_cast<char*>("");
        if (ArchiveManagerHX::diagnosticLogging > 0)
            hx.log().DebugJob(kTag, jobId, "AFId [%lu] AGId [%lu] QDId [%lu] AFName[%s] flags = [%lu] offset = [%lld]",
                              static_cast<unsigned long>(e.archFileId), static_cast<unsigned long>(e.archGroupId),
                              static_cast<unsigned long>(e.quadrelId), e.name, static_cast<unsigned long>(e.flags),
                              static_cast<long long>(e.jobId));
    }
    return entries;
}

void describeNamed(ZKA_GetAfileListforJobByAFNameResp_t& reply, const ArchFileByName_t& named) {
    reply.appId = widened(named.r_appId);
    reply.appType = widened(named.r_appType);
    reply.creationTime = widened(named.r_creationTime);
    reply.archCopyId = widened(named.r_archCopyId);
    reply.streamNum = widened(named.r_streamNum);
    reply.mediaGroupId = widened(named.r_mediaGroupId);
}

}  // namespace

// Works in stages that go on only while status is 0: read the rows, judge the last one, read the
// volumes, build the reply. There is no early return, so the requester gets a reply on each path,
// and the same status is returned.
int ArchiveManagerHX::getArchFileListForJobByAFName(ZKA_GetAfileByName80Req_t* req) {
    ZKA_GetAfileListforJobByAFNameResp_t reply;
    NameQuery query = queryOfRequest(*req);
    query.firstOption = bit(req->flags, kFirstOption);
    query.secondOption = bit(req->flags, kSecondOption);
    // This alters the request itself, so later readers of req->flags, such as the offset test for
    // each row and the log lines, see the added bits too.
    req->flags |= kListTheJob | kByNameListing;
    query.flags = req->flags;
    std::vector<NamedAfile> kept;
    ArchFileByName_t named;
    VolumeList volumes;
    int status = readNamedFiles(*this, *req, query, kept, named) == 0 ? 0 : amhx::kStatusFailed;
    if (status == 0 && kept.empty()) {
        // The procedure describes the named file in its last row; without rows nothing qualified.
        log().DebugJob(kTag, req->jobId, "No qualified archive file found for fileName [%s].", query.name);
        status = amhx::kStatusNothingFound;
    } else if (status == 0 && isRefusal(named)) {
        // The last row can carry a refusal in place of a file, so this is settled before its ids
        // are used. A name that was not found gets the same status as a listing without rows,
        // which leaves the requester one answer for both.
        status = refusalStatus(*this, kTag, req->jobId, named, query.name);
        if (status == kNameNotFound) status = amhx::kStatusNothingFound;
    } else if (status == 0) {
        if (diagnosticLogging > 0)
            log().DebugJob(kTag, req->jobId,
                           "Found archFileId [%d] quadrelId [%d] archCopyId [%d] for fileName [%s] appId [%ld] "
                           "instanceId [%ld] clientId [%ld] copyPrecedence [%ld] flags [%ld].",
                           named.r_archFileId, named.r_quadrelId, named.r_archCopyId, query.name,
                           static_cast<long>(req->appId), static_cast<long>(req->instanceId),
                           static_cast<long>(req->clientId), static_cast<long>(req->copyPrecedence),
                           static_cast<long>(req->flags));
        // Looks up the volumes by the file, quadrel and copy of the last row, so the other files
        // of the job add none.
        if (readVolumes(*this, named.r_archFileId, named.r_quadrelId, named.r_archCopyId, volumes) != 0)
            status = amhx::kStatusFailed;
    }
    // Tested anew because reading the volumes can have failed since the last check.
    if (status == 0) {
        if (diagnosticLogging > 0)
            log().DebugJob(kTag, req->jobId,
                           "Got [%zd] volumes in mediaGroup [%d] stream [%d] for archFileId [%d] quadrelId [%d] "
                           "archCopyId [%d]",
                           static_cast<size_t>(volumes.count()), named.r_mediaGroupId, named.r_streamNum,
                           named.r_archFileId, named.r_quadrelId, named.r_archCopyId);
        volumes.log(*this, kTag, req->jobId);
        reply.volumeCount = volumes.count();
        // Borrowed from volumes, which is declared at method level so that it outlives the send.
        reply.volumes = volumes.data();
        if (!(reply.entries = entryArray(*this, req->jobId, kept))) {
            status = amhx::kStatusOutOfMemory;
        } else {
            // Set only once the array exists, so the count does not promise entries that are not
            // there.
            reply.count = static_cast<uint32_t>(kept.size());
            describeNamed(reply, named);
        }
    }
    // A failed entry array comes after the volumes were put in the reply, so they are taken out
    // again: a reply with an error status lists no volumes.
    if (status != 0) {
        reply.volumeCount = 0;
        reply.volumes = nullptr;
    }
    reply.status = status;
    sendRequestReply(&reply, sizeof(reply));
    // Freed only after the send, which still needs the array; std::free accepts the null that a
    // failed allocation leaves.
    std::free(reply.entries);
    return status;
}
