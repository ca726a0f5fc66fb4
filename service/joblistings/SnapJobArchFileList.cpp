// The archive files of a snapshot backup job with the media agent that should
// read its index: one that holds the job's index in its cache, or else the
// media agent through which the job's volume is reached from the destination
// client. The reply's status words are event ids.
#include <cstdlib>
#include <string>
#include <vector>

#include "Db/Proc/ArchGetBCDVolumeForSnapJob.h"
#include "Db/Proc/MMGetMAWithIndexCache.h"
#include "Db/Proc/MMS2GetMAAndDPForVolume.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/ArchFileTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/ArchBaseError.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "platform/mm/ErrorTrans.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "service/joblistings/JobAfileEntries.h"

using amhx::widened;
using namespace amhx::joblistings;

namespace {

constexpr const char* kTag = "AMHX::getArchFileListForSnapJob";
constexpr int kStrict = 0x1;
constexpr int kNewerIndexType = 6;
using archmgr::catalog::values::kIndexType;
constexpr unsigned long kLastReleaseWithoutMAName = 15;

// Where a request has got to: the status row's values, the kept archive
// files and the media agent chosen.
struct SnapJobListing {
    explicit SnapJobListing(const ZKA_GetArchFileInfoForSnapJob_Req_t& request) : req(request) {}

    const ZKA_GetArchFileInfoForSnapJob_Req_t& req;
    int includeAgedData = 0;
    int volumeId = 0;
    int secondValue = 0;
    std::vector<KeptJobAfile> files;
    int mediaAgentId = 0;
    std::string mediaAgentName;
    std::string hostName;
};

int eventOf(int status) { return ArchBaseError::getEventID(status); }

KeptJobAfile keptRow(const ArchGetBCDVolumeForSnapJob_t& row, const ZKA_GetArchFileInfoForSnapJob_Req_t& req) {
    KeptJobAfile kept;
    JobAfileListMsg_t& e = kept.entry;
    e.quadrelId = widened(req.quadrelId);
    e.jobId = widened(req.jobId);
    e.archFileId = widened(row.archFileId);
    e.archGroupId = widened(row.archGroupId);
    e.appId = widened(row.appId);
    e.fileType = widened(row.fileType);
    e.createTime = widened(row.createTime);
    e.backupLevel = widened(row.backupLevel);
    e.flags = widened(row.archFileFlags);
    kept.name = row.name;
    return kept;
}

// Reads the status row into the reply and the archive files into the
// listing: 0, or the event id that ends the request.
int readSnapJob(ArchiveManagerHX& hx, SnapJobListing& s, ZKA_GetArchFileInfoForSnapJob_Resp_t& reply) {
    ArchGetBCDVolumeForSnapJob proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(s.req.quadrelId, s.req.jobId, s.req.copyPrecedence, s.includeAgedData);
    int fetched = 0, rc;
    while ((rc = getNextRow(proc, &fetched, -1, 0)) == zk::db::DB_OK) {
        const ArchGetBCDVolumeForSnapJob_t& row = *proc.getDataPtr();
        if (fetched > 1) {
            s.files.push_back(keptRow(row, s.req));
            continue;
        }
        if (row.archGroupId != 0) {
            hx.log().DebugJob(kTag, s.req.callerJobId,
                              "Failed to get a usable copy and volume for job [%d] quadrelId [%d] copyPrecedence [%d] "
                              "includeAgedData [%d] with error [%d]",
                              s.req.jobId, s.req.quadrelId, s.req.copyPrecedence, s.includeAgedData, row.archGroupId);
            proc.closeCursor();
            return eventOf(amhx::kStatusFailed);
        }
        reply.firstValue = row.appId;
        reply.secondValue = s.secondValue = row.fileType;
        reply.thirdValue = row.archFileFlags;
        s.volumeId = row.createTime;
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    hx.log().DebugJob(kTag, s.req.callerJobId,
                      "Failed to get the volume for determining MA for job [%d] quadrelId [%d] copyPrecedence [%d] "
                      "includeAgedData [%d]",
                      s.req.jobId, s.req.quadrelId, s.req.copyPrecedence, s.includeAgedData);
    return eventOf(amhx::kStatusFailed);
}

bool indexCacheWanted() {
    unsigned long long use = 1;
    ZKPlatformInfo().getNumber("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload", &use);
    return use != 0;
}

// The media agent that holds the job's index in its cache, when there is
// one: 0, or the event id that ends the request.
int indexCacheMediaAgent(ArchiveManagerHX& hx, SnapJobListing& s) {
    const int indexType = s.secondValue > 0 ? kNewerIndexType : kIndexType;
    MMGetMAWithIndexCache proc(nullptr);
    proc.setValues(s.req.jobId, s.req.quadrelId, indexType, 0);
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        hx.log().DebugJob(kTag, s.req.callerJobId,
                          "Failed to execute MMGetMAWithIndexCache  - for jobId [%d] quadrelId [%d] indexType [%d]. "
                          "Error[%d/%s]",
                          s.req.jobId, s.req.quadrelId, indexType, rc, proc.getErrorStr(rc));
        return eventOf(amhx::kStatusFailed);
    }
    const MMGetMAWithIndexCache_t& row = *proc.getDataPtr();
    if (row.r_errorCode != 0) {
        hx.log().DebugJob(kTag, s.req.callerJobId,
                          "Could not find usable Index Cache MA for job [%d] quadrelId [%d] indexType [%d]. "
                          "MMGetMAWithIndexCache returns [%d]",
                          s.req.jobId, s.req.quadrelId, indexType, row.r_errorCode);
        return 0;
    }
    s.mediaAgentId = row.r_clientId;
    s.mediaAgentName = row.r_mediaAgentName;
    hx.log().DebugJob(kTag, s.req.callerJobId,
                      "Fetched Index Cache Media Agent [%d/%s] used by backup job [%d] quadrelId [%d] for indexType [%d]",
                      row.r_clientId, row.r_mediaAgentName, s.req.jobId, s.req.quadrelId, indexType);
    return 0;
}

// The media agent through which the volume is reached from the destination
// client: 0, or the event id that ends the request (a failed call, or a
// media-management error under the strict flag).
int volumeMediaAgent(ArchiveManagerHX& hx, SnapJobListing& s) {
    MMS2GetMAAndDPForVolume proc(nullptr);
    proc.setValues(s.volumeId, 0, s.req.destClientId, 0, 0, 0, 0, 0, "");
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        hx.log().DebugJob(kTag, s.req.callerJobId,
                          "Failed to execute MMS2GetMAAndDPForVolume  - for volume [%d] and destination client [%d]",
                          s.volumeId, s.req.destClientId);
        return eventOf(amhx::kStatusFailed);
    }
    const MMS2GetMAAndDPForVolume_t& row = *proc.getDataPtr();
    if (row.i_retcode > 0) {
        char text[2048];
        ErrorTrans::getErrorString(row.i_retcode, text, sizeof(text));
        hx.log().DebugJob(kTag, s.req.callerJobId, "MMS2GetMAAndDPForVolume returned error[%d, %s]", row.i_retcode,
                          text);
        if (s.req.flags & kStrict) return ErrorTrans::getEvEventErrorCodeID(row.i_retcode);
    }
    s.mediaAgentId = row.i_clientId;
    s.mediaAgentName = row.s_mediaAgentName;
    return 0;
}

// How the reply names the media agent: its mangled host name under the strict
// flag; its name as the catalogue gives it to destinations past release 15,
// else its network host name.
void nameMediaAgent(SnapJobListing& s) {
    ZKClient agent(static_cast<unsigned long>(s.mediaAgentId));
    if (s.req.flags & kStrict) {
        agent.getNetworkHostnameMangled(s.hostName);
        return;
    }
    unsigned long release = 0;
    ZKClient(static_cast<unsigned long>(s.req.destClientId)).getReleaseId(release);
    if (release > kLastReleaseWithoutMAName)
        s.hostName = s.mediaAgentName;
    else
        agent.getNetworkHostname(s.hostName);
}

// 0 with the host name chosen, or the event id that ends the request.
int chooseMediaAgent(ArchiveManagerHX& hx, SnapJobListing& s) {
    if (indexCacheWanted())
        if (int ended = indexCacheMediaAgent(hx, s)) return ended;
    if (s.mediaAgentId == 0)
        if (int ended = volumeMediaAgent(hx, s)) return ended;
    nameMediaAgent(s);
    return 0;
}

}  // namespace

int ArchiveManagerHX::getArchFileListForSnapJob(ZKA_GetArchFileInfoForSnapJob_Req_t* req) {
    ZKA_GetArchFileInfoForSnapJob_Resp_t reply;
    SnapJobListing s(*req);
    s.includeAgedData = getIncludeAgedDataOption();
    int status = readSnapJob(*this, s, reply);
    if (status == 0 && s.volumeId != 0) status = chooseMediaAgent(*this, s);
    reply.mediaAgentHostName = s.hostName.c_str();
    if (status == 0 && s.files.empty()) {
        log().DebugJob(kTag, req->callerJobId, "No qualified archive file found for QDID [%d] jobId [%d].",
                       req->quadrelId, req->jobId);
        status = eventOf(amhx::kStatusNothingFound);
    }
    if (status == 0 && !(reply.entries = entryArray(*this, kTag, req->callerJobId, s.files)))
        status = eventOf(amhx::kStatusOutOfMemory);
    if (status == 0) {
        reply.count = static_cast<uint32_t>(s.files.size());
        if (diagnosticLogging > 0) {
            log().DebugJob(kTag, req->callerJobId,
                           "Found [%zd] archive files for quadrelid [%d] jobId [%d] flags [%d]. Got MediaAgentHostName "
                           "[%s]",
                           s.files.size(), req->quadrelId, req->jobId, req->flags, s.hostName.c_str());
            for (const KeptJobAfile& k : s.files)
                log().DebugJob(kTag, req->callerJobId, "archFileId [%d] archGroupId [%d] createTime [%d], filetype [%d]",
                               static_cast<int>(k.entry.archFileId), static_cast<int>(k.entry.archGroupId),
                               static_cast<int>(k.entry.createTime), static_cast<int>(k.entry.fileType));
        }
    }
    reply.status = static_cast<uint32_t>(status);
    sendRequestReply(&reply, sizeof(reply));
    std::free(reply.entries);
    return status;
}
