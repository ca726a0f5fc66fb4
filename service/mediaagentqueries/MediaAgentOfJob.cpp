// The media agent that serves a job. Components that know it hand it over in
// this process; a media agent asking for it takes the entry out, so each saved
// entry answers one look-up. The catalogue answers too: the client of the
// job's reserved resources, else the media agent chosen for its policy.
#include <list>
#include <string>

#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/sync/ZkCriticalSection.h"
#include "service/mediaagentqueries/JobQueriesMsgs.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace {

// Keeps a process-wide list of job entries and answers name requests from it or from the
// catalogue, as option bit 0 decides. saveMediaAgentNameByJobId appends to the list, and
// getMediaAgentNameByJobId takes the first match out again, both under the list's lock. The
// catalogue path leaves the list alone: it tries the job's reserved resources first and turns to
// the job's storage policy when that read gives no row. Replies hold bare pointers to names, so
// the string behind each must live until the send is done.
constexpr const char* kTag = "AMHX::getMediaAgentNameByJobId";
constexpr uint64_t kAskCatalog = 0x1;
constexpr uint64_t kMatchArchFile = 0x2;

struct JobMediaAgentName_t {
    int jobId = 0;
    int archFileId = 0;
    std::string mediaAgentName;
};

// The entries saved in this process, oldest first, and the lock that guards
// every access to them.
struct JobMediaAgents {
    // New entries go to the back and the search starts at the front, so of several matches the
    // oldest is taken.
    std::list<JobMediaAgentName_t> JobMediaAgentList;
    ZkCriticalSection JobMAListLock;
};

// The function-local static is built on first use, and C++ guarantees that threads racing to that
// first call build it once.
JobMediaAgents& jobMediaAgents() {
    static JobMediaAgents agents;
    return agents;
}

// With option bit 1 set, a request for 50 matches an entry of job 9 and archive file 50; without
// the bit it matches on the job id alone.
bool matches(const JobMediaAgentName_t& entry, const ZKA_GetMediaAgentNameByJobIdReq_t& req) {
    const auto asked = static_cast<int64_t>(req.jobId);
    if (asked == entry.jobId) return true;
    return (req.options & kMatchArchFile) != 0 && asked == entry.archFileId;
}

// The client of the job's reserved resources: 0 with its name, or the read's
// result.
int reservedResourceClient(long long jobId, std::string& name, std::string& error) {
    APP_Client client(nullptr);
    client.setIsolationType(amhx::kIsolationNoTran);
    // DISTINCT folds several resources on the same client into the one value that "id =" needs.
    client.setWhere(
        "id = (SELECT DISTINCT ClientId FROM MMResource WHERE ReservationId IN (SELECT ReservationId FROM "
        "MMResourceToJob WHERE JobId_l = %lld))",
        jobId);
    const int rc = getOneRow(&client, false, -1, 0);
    if (rc == zk::db::DB_OK)
        name = client.getDataPtr()->name;
    else
        error = client.getErrorStr(rc);
    return rc;
}

// Returns a status that goes straight into the reply: the database result when the job row can't
// be read, the result of getMediaAgentByAGC when that fails, else success. The name is set on
// success alone, so it stays empty after a failure.
int mediaAgentOfJobPolicy(ArchiveManagerHX& hx, long long jobId, std::string& name) {
    JMBkpJobInfo job(nullptr);
    job.setIsolationType(amhx::kIsolationNoTran);
    job.setWhere("jobId = %lld AND quadrelId = %ld", jobId, static_cast<long>(kLocalDeployment));
    const int rc = getOneRow(&job, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        hx.log().DebugJob(kTag, jobId, "Failed to get client and storage policy via job info table]. %s",
                          job.getErrorStr(rc));
        return rc;
    }
    GetMediaAgentByAGCArgs_t args;
    args.archGroupId = static_cast<uint64_t>(job.getDataPtr()->dataPolicy);
    args.appId = static_cast<uint64_t>(job.getDataPtr()->applicationId);
    args.jobId = static_cast<uint64_t>(jobId);
    GetMediaAgentRetHX_t agent;
    const int found = hx.getMediaAgentByAGC(&args, &agent);
    if (found != amhx::kStatusSuccess) {
        hx.log().DebugJob(kTag, jobId, "Failed to get MediaAgent for archGroupId [%lu] appId [%lu].",
                          static_cast<unsigned long>(args.archGroupId), static_cast<unsigned long>(args.appId));
        return found;
    }
    // Copied into the caller's string because agent goes out of scope on return, before the reply
    // is sent.
    name = agent.mediaAgentName;
    hx.log().DebugJob(kTag, jobId, "MediaAgent name [%s] was found via getMediaAgentByAGC.", name.c_str());
    return amhx::kStatusSuccess;
}

int mediaAgentOfJobFromCatalog(ArchiveManagerHX& hx, const ZKA_GetMediaAgentNameByJobIdReq_t& req) {
    const long long jobId = amhx::idValue(req.jobId);
    ZKA_GetMediaAgentNameByJobIdResp_t reply;
    // Declared at this level so that name outlives the send; reply.mediaAgentName points into it.
    std::string name, error;
    if (reservedResourceClient(jobId, name, error) == zk::db::DB_OK) {
        hx.log().DebugJob(kTag, jobId, "MediaAgent name [%s] was found via resource table.", name.c_str());
    } else {
        hx.log().DebugJob(kTag, jobId, "Failed to get MediaAgent name via resource table]. %s", error.c_str());
        // A miss in the resource table is logged but does not fail the request; the status then
        // depends on this second look-up.
        reply.status = mediaAgentOfJobPolicy(hx, jobId, name);
    }
    reply.mediaAgentName = name.c_str();
    hx.sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}

}  // namespace

void ArchiveManagerHX::saveMediaAgentNameByJobId(int jobId, int archFileId, const char* mediaAgentName) {
    JobMediaAgents& agents = jobMediaAgents();
    ZkCriticalSectionLock lock(&agents.JobMAListLock);
    // Saving does not replace an earlier entry for the same job, so two saves answer two look-ups.
    // A null name is stored as an empty string, since std::string can't be built from a null
    // pointer.
    agents.JobMediaAgentList.push_back({jobId, archFileId, mediaAgentName ? mediaAgentName : ""});
    m_event.DebugJob("AMHX::saveMediaAgentNameByJobId", jobId,
                     "MediaAgent name [%s] has been saved in memory for jobId [%d] archFileId [%d].",
                     agents.JobMediaAgentList.back().mediaAgentName.c_str(), jobId, archFileId);
}

int ArchiveManagerHX::getMediaAgentNameByJobId(ZKA_GetMediaAgentNameByJobIdReq_t* req) {
    if ((req->options & kAskCatalog) != 0) return mediaAgentOfJobFromCatalog(*this, *req);
    ZKA_GetMediaAgentNameByJobIdResp_t reply;
    reply.mediaAgentName = "";
    JobMediaAgents& agents = jobMediaAgents();
    // Held through the reply and the removal, so one request alone answers an entry.
    ZkCriticalSectionLock lock(&agents.JobMAListLock);
    auto& list = agents.JobMediaAgentList;
    auto found = list.begin();
    while (found != list.end() && !matches(*found, *req)) ++found;
    if (found != list.end()) {
        // This points into the list entry itself, which is why the entry is erased after the send
        // and not before.
        reply.mediaAgentName = found->mediaAgentName.c_str();
        log().DebugJob(kTag, amhx::idValue(req->jobId), "MediaAgent name [%s] was found in memory.",
                       reply.mediaAgentName);
    }
    sendRequestReply(&reply, sizeof(reply));
    if (found != list.end())
        list.erase(found);
    else
        log().DebugJob(kTag, amhx::idValue(req->jobId), "MediaAgent name was not found in memory.");
    // A miss also returns success with status 0; the empty name is what tells the asker that
    // nothing was found.
    return amhx::kStatusSuccess;
}
