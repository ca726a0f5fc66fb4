// The finished backup jobs of a client's backup sets of application group 22,
// newest first, with their service start and end times.
#include <cstdlib>
#include <vector>

#include "Db/Tbl/JMBkpStats.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/joblookups/BackupTimes.h"
#include "service/joblookups/JobLookupsMsgs.h"
#include "service/joblookups/RowReader.h"

namespace {
// Finds a client's finished backup jobs with one query on the job statistics table and offers them
// in two ways. One overload appends them to a caller's vector for use inside the process. The
// other answers a request by calling the first, then copying the vector into a reply array that it
// frees after sending. The query's newest-first order carries through to the reply.
constexpr const char* kTag = "AMHX::getWBABackupTimeByClientId";

// The jobs of the client's subclients of application group 22 whose backup
// set carries status bit 8, finished (1, 3 or 14) and not aged, or aged but not
// yet deleted when aged data is shown.
constexpr const char* kClientJobsWhere =
    "appId IN (SELECT A.id FROM APP_Application A, APP_BackupsetName B WHERE A.clientId = %d \t\t\t\t\t\t\t"
    "AND A.appTypeId IN (SELECT appTypeId FROM App_AppTypeGroupAssoc WHERE appGroupId = 22) \t\t\t\t\t\t\t"
    "AND A.backupSet = B.id AND (B.status & 8) > 0) \t\t\t\tAND status IN (1, 3, 14) AND dataStatus < %d";

ArchBackupTime_t backupTimeOf(const JMBkpStats_t& job) {
    // The values are matched to ArchBackupTime_t by position, so their order must follow the order
    // of its fields.
    return {job.jobId,
            job.quadrelId,
            job.appId,
            static_cast<int32_t>(job.servStartDate),
            static_cast<int32_t>(job.servEndDate),
            job.status};
}

BackupTimeMsg_t entryOf(const ArchBackupTime_t& time) {
    return {time.jobId, time.quadrelId, time.appId, time.startTime, time.endTime, time.status, 0, 0};
}
}  // namespace

int ArchiveManagerHX::getWBABackupTimeByClientId(int clientId, std::vector<ArchBackupTime_t>& times) {
    // The query keeps jobs with dataStatus below this bound: 2 lets 0 and 1 through, while 1 stops
    // at 0.
    const int dataStatusBound = getIncludeAgedDataOption() == 1 ? 2 : 1;
    JMBkpStats jobs(nullptr);
    jobs.setOrderBy("servStartDate DESC");
    jobs.setWhere(kClientJobsWhere, clientId, dataStatusBound);
    const int rc = amhx::joblookups::readEveryRow(jobs, [&](const JMBkpStats_t& job) {
        times.push_back(backupTimeOf(job));
        return true;
    });
    // Running out of rows is the normal end and becomes 0, also when no job matched. After a real
    // error, times may already hold the rows read before it.
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug(kTag, "DB error in getWBABackupTimeByClientId() for clientId [%d] : %s", clientId,
                jobs.getErrorStr(rc));
    return rc;
}

int ArchiveManagerHX::getWBABackupTimeByClientId(ZKA_GetWBABackupTimeByClientIdReq_t* req) {
    ZKA_GetWBABackupTimeByClientIdResp_t reply;
    std::vector<ArchBackupTime_t> times;
    if (getWBABackupTimeByClientId(req->clientId, times) != 0) {
        log().DebugJob(kTag, req->jobId, "Failed to get backup times for clientId [%d]", req->clientId);
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    // An empty result skips the allocation, because malloc may return null for zero bytes and that
    // would be reported as out of memory. The reply then goes out with count 0.
    if (!times.empty()) {
        reply.entries = static_cast<BackupTimeMsg_t*>(std::malloc(times.size() * sizeof(BackupTimeMsg_t)));
        if (!reply.entries) {
            log().DebugJob(kTag, req->jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
            reply.status = amhx::kStatusOutOfMemory;
            sendRequestReply(&reply, sizeof(reply));
            return amhx::kStatusOutOfMemory;
        }
    }
    if (diagnosticLogging > 0)
        log().DebugJob(kTag, req->jobId, "Found %d backup jobs for clientId [%d]", static_cast<int>(times.size()),
                       req->clientId);
    for (size_t i = 0; i < times.size(); ++i) {
        const ArchBackupTime_t& t = times[i];
        if (diagnosticLogging > 0)
            log().DebugJob(kTag, req->jobId,
                           "jobId [%d] quadrelId [%d] appId [%d] startTime [%d] endTime [%d] status [%d]", t.jobId,
                           t.quadrelId, t.appId, t.startTime, t.endTime, t.status);
        // malloc leaves the array uninitialised, so each entry is assigned whole before the reply
        // is sent.
        reply.entries[i] = entryOf(t);
    }
    reply.count = static_cast<uint32_t>(times.size());
    sendRequestReply(&reply, sizeof(reply));
    std::free(reply.entries);
    return 0;
}
