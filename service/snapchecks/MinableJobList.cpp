// The backup jobs that a mining job may process (request 0x0D000150).
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "retention/mining/AMMiningProp.h"
#include "service/snapchecks/ContentIndexMsgs.h"

// The return value is success even when picking the jobs fails; the requester learns of that
// failure from reply.status.
int ArchiveManagerHX::getMinableJobList(ZKA_GetMinableJobListReq_t* req) {
    AMMiningProp picker(nullptr);
    std::vector<ArchiveJobId_t> picked;
    const int rc = picker.getMinableJobs(req->miningAppId, picked, req->jobId);
    std::vector<MinableJobMsg_t> jobs;
    std::string jobIds;
    // After a failed pick both lists stay empty, so the reply carries the error code with a count
    // of 0.
    if (rc == 0) {
        for (const ArchiveJobId_t& job : picked) {
            jobs.push_back({job.jobId, job.quadrelId});
            jobIds += (jobIds.empty() ? "" : ", ") + std::to_string(job.jobId);
        }
    }
    ZKA_GetMinableJobListResp_t reply;
    reply.count = static_cast<uint32_t>(jobs.size());
    // Points into the vector's own storage, so jobs must not change or go away before the reply is
    // sent.
    reply.jobs = jobs.empty() ? nullptr : jobs.data();
    reply.status = rc;
    sendRequestReply(&reply, sizeof(reply));
    if (diagnosticLogging > 0)
        log().DebugJob("AMHX::getMinableJobList", req->jobId, "Return jobs [%s] for miningAppId [%d]", jobIds.c_str(),
                       req->miningAppId);
    return amhx::kStatusSuccess;
}
