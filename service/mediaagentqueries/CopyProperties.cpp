// A copy's settings as a job sees them: the copy (for a job of operation type
// 14 the default copy of its subclient's data storage policy), its dedup store
// for the job and its dedupe flags adjusted for the job.
#include <string>

#include "Db/Proc/MMCheckDDBOnlineStatus.h"
#include "Db/Proc/archSourceCopyList.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/archCopySIDBStore.h"
#include "Db/Tbl/archGroupCopy.h"
#include "Db/Tbl/archSubclientCopyDDBMap.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/CopyFlags.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/clients/Subclient.h"
#include "platform/db/DBResult.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "service/mediaagentqueries/CopyDedupMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::GetCopyProperties";
// Jobs of this operation type ask for the copy of their subclient.
constexpr int kOpTypeSubclientCopy = 14;
// Jobs of this sub-operation type get read-less dedup only when the setting allows it.
constexpr int kSubOpTypeReadlessSetting = 97;
using archmgr::catalog::values::kSingleInstancing;
constexpr uint32_t kNoSignatureLookup = 0x100000;
constexpr uint32_t kReadlessDedupe = 0x800000;
// Both state bits of a copy's link to the store it writes to.
constexpr int kActiveStoreLink = 6;
// The store-state check the reader asks for.
constexpr int kStoreStateKind = 2;

// What the reader knows of the job and its copy.
struct JobCopy {
    int opType = 0;
    int subOpType = 0;
    int storeId = 0;
    int singleInstancing = 1;
    int subclientId = 0;
    int policyId = 0;  // the subclient's data storage policy (operation type 14)

    bool bySubclient() const { return opType == kOpTypeSubclientCopy; }
};

int readJob(EvDebug& log, const ZKA_GetCopyPropertiesReq_t& req, JobCopy& job) {
    JMJobInfo info(nullptr);
    info.setIsolationType(amhx::kIsolationNoTran);
    info.setWhere("jobId = %d", req.jobId);
    const int rc = getOneRow(info, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.DebugJob(kTag, req.jobId, "Error for jobId [%d]: [%s]", req.jobId, info.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    job.opType = info.getDataPtr()->opType;
    job.subOpType = info.getDataPtr()->subOpType;
    return 0;
}

// The single-instancing option of the subclient, or of the subclient policy
// it is associated with; 1 when it has none. A failed read leaves the value it
// would have given.
void readSingleInstancing(EvDebug& log, const ZKA_GetCopyPropertiesReq_t& req, JobCopy& job) {
    int component = job.subclientId;
    std::string error;
    const int rc = Subclient(static_cast<unsigned long>(job.subclientId))
                       .getPropertyNumber("Associated subclient Policy", component, &error);
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA)
        log.DebugJob(kTag, req.jobId, "Error for retreiving SubClient Policy for appId [%d]: [%d, %s]",
                     job.subclientId, rc, error.c_str());
    error.clear();
    const int optionRc = Subclient(static_cast<unsigned long>(component))
                             .getPropertyNumber("Single Instancing Option", job.singleInstancing, &error);
    if (optionRc != zk::db::DB_OK)
        log.DebugJob(kTag, req.jobId, "Error for appId [%d]: [%d, %s]", component, optionRc, error.c_str());
}

int readSubclient(EvDebug& log, const ZKA_GetCopyPropertiesReq_t& req, JobCopy& job) {
    APP_Application subclient(nullptr);
    subclient.setIsolationType(amhx::kIsolationNoTran);
    subclient.setWhere("id = (SELECT applicationId FROM JMBkpJobInfo WHERE jobId = %d)", req.jobId);
    const int rc = getOneRow(subclient, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.DebugJob(kTag, req.jobId, "Error for jobId [%d]: [%s]", req.jobId, subclient.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    job.subclientId = subclient.getDataPtr()->id;
    job.policyId = subclient.getDataPtr()->dataArchGrpID;
    return 0;
}

int storeNotFound(EvDebug& log, const ZKA_GetCopyPropertiesReq_t& req, DBtable& table, int rc) {
    log.DebugJob(kTag, req.jobId, "Error fetching store id for jobId [%d]: [%s]", req.jobId, table.getErrorStr(rc));
    return amhx::kStatusFailed;
}

// The store the subclient uses on its policy's default copy.
int readSubclientStore(EvDebug& log, const ZKA_GetCopyPropertiesReq_t& req, JobCopy& job) {
    ArchSubclientCopyDDBMap map(nullptr);
    map.setIsolationType(amhx::kIsolationNoTran);
    map.setWhere("appId = %d AND copyId = (SELECT defaultCopy FROM archGroup WHERE id = %d)", job.subclientId,
                 job.policyId);
    const int rc = getOneRow(map, false, -1, 0);
    if (rc != zk::db::DB_OK) return storeNotFound(log, req, map, rc);
    job.storeId = map.getDataPtr()->SIDBStoreId;
    return 0;
}

// The store that the request's copy writes to.
int readCopyStore(EvDebug& log, const ZKA_GetCopyPropertiesReq_t& req, JobCopy& job) {
    ArchCopySIDBStore link(nullptr);
    link.setIsolationType(amhx::kIsolationNoTran);
    link.setWhere("copyId = %d AND ((flags & %d) = %d)", req.copyId, kActiveStoreLink, kActiveStoreLink);
    const int rc = getOneRow(link, false, -1, 0);
    if (rc != zk::db::DB_OK) return storeNotFound(log, req, link, rc);
    job.storeId = link.getDataPtr()->SIDBStoreId;
    return 0;
}

// The job, and for a job of operation type 14 its subclient and options; the
// store when the request does not name one. 0 or status 2 (logged).
int findJobCopy(EvDebug& log, const ZKA_GetCopyPropertiesReq_t& req, JobCopy& job) {
    job.storeId = req.storeId > 0 ? req.storeId : 0;
    if (int status = readJob(log, req, job)) return status;
    if (!job.bySubclient()) return job.storeId == 0 ? readCopyStore(log, req, job) : 0;
    if (int status = readSubclient(log, req, job)) return status;
    readSingleInstancing(log, req, job);
    return job.storeId == 0 ? readSubclientStore(log, req, job) : 0;
}

int readCopy(EvDebug& log, const ZKA_GetCopyPropertiesReq_t& req, const JobCopy& job, ArchGroupCopy& copy) {
    copy.setIsolationType(amhx::kIsolationNoTran);
    if (job.bySubclient())
        copy.setWhere("id = (SELECT defaultCopy FROM archGroup WHERE id = %d)", job.policyId);
    else
        copy.setWhere("id = %d", req.copyId);
    const int rc = getOneRow(copy, false, -1, 0);
    if (rc == zk::db::DB_OK) return 0;
    log.DebugJob(kTag, req.jobId, "Error for copyId [%d]: [%s]", req.copyId, copy.getErrorStr(rc));
    return amhx::kStatusFailed;
}

void fillFromCopy(const ArchGroupCopy_t& row, int storeId, ZKA_GetCopyPropertiesResp_t& reply) {
    reply.archGroupId = row.archGroupId;
    reply.flags = row.flags;
    reply.maxMultiplex = row.maxMultiplex;
    reply.isActive = row.isActive;
    reply.type = row.type;
    reply.sourceCopyId = row.sourceCopyId;
    reply.maxStreamNum = row.maxStreamNum;
    reply.NWWriteSpeed = row.NWWriteSpeed;
    reply.encType = row.encType;
    reply.encKeyLen = row.encKeyLen;
    reply.isSnapCopy = row.isSnapCopy;
    reply.isMirrorCopy = row.isMirrorCopy;
    reply.dedupeFlags = static_cast<uint32_t>(row.dedupeFlags);
    reply.storeId = storeId;
    reply.siloAppId = row.siloAppId;
    reply.nDataInstance = row.nDataInstance;
    reply.nSiloStreams = row.nSiloStreams;
    reply.blockCacheValidDays = row.blockCacheValidDays;
    reply.siloRestoreMAClientId = row.siloRestoreMAClientId;
    reply.SIDBSnapIntervalHours = row.SIDBSnapIntervalHours;
    reply.id = row.id;
}

// Whether the copy keeps the block size of its chain's source copy. A read
// error ends the walk with what was read so far.
bool sameBlockSizeAsSource(int copyId) {
    ArchSourceCopyList chain(nullptr);
    chain.setIsolationType(amhx::kIsolationNoTran);
    chain.setValues(copyId);
    int sourceBlockSize = 0, copyBlockSize = 0, state = 0;
    while (getNextRow(chain, &state, -1, 0) == zk::db::DB_OK) {
        const ArchSourceCopyList_t& row = *chain.getDataPtr();
        if (row.o_copyId == row.o_sourceCopyId && row.o_isSnapCopy == 0) sourceBlockSize = row.o_SIBlockSize;
        if (row.o_copyId == copyId) copyBlockSize = row.o_SIBlockSize;
    }
    return sourceBlockSize == copyBlockSize;
}

// Whether the store reports that the job must not look signatures up in it:
// 0 with offline set, or status 2 (logged).
int storeOffline(EvDebug& log, const ZKA_GetCopyPropertiesReq_t& req, int storeId, int copyId, bool& offline) {
    MMCheckDDBOnlineStatus state(nullptr);
    state.setIsolationType(amhx::kIsolationNoTran);
    state.setValues(storeId, copyId, kStoreStateKind);
    const int rc = getOneRow(state, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.DebugJob(kTag, req.jobId, "Error for copyId [%d]: [%s]", req.copyId, state.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    offline = (static_cast<uint32_t>(state.getDataPtr()->o_dedupeFlags) & kNoSignatureLookup) != 0;
    return 0;
}

bool readlessAllowedBySetting() {
    unsigned long long value = 0;
    ZKPlatformInfo().getNumber("Hubrix", "ArchReadLessDedupe", &value);
    return value != 0;
}

}  // namespace

int ArchiveManagerHX::GetCopyProperties(ZKA_GetCopyPropertiesReq_t* req) {
    ZKA_GetCopyPropertiesResp_t reply;
    const auto answer = [&](uint32_t status) {
        reply.status = status;
        const bool sent = sendRequestReply(&reply, sizeof(reply)) == 1;
        if (status != amhx::kStatusSuccess) return static_cast<int>(status);
        if (sent) return amhx::kStatusSuccess;
        log().DebugJob(kTag, req->jobId, "Error sending successful reply to client");
        return amhx::kStatusReplyNotSent;
    };
    JobCopy job;
    ArchGroupCopy copy(nullptr);
    if (findJobCopy(log(), *req, job) != 0 || readCopy(log(), *req, job, copy) != 0)
        return answer(amhx::kStatusFailed);
    const ArchGroupCopy_t& row = *copy.getDataPtr();
    fillFromCopy(row, job.storeId, reply);
    const bool deduplicated = (static_cast<uint32_t>(row.dedupeFlags) & kSingleInstancing) != 0;

    if (!job.bySubclient() && deduplicated && !sameBlockSizeAsSource(row.id)) {
        reply.dedupeFlags &= ~kReadlessDedupe;
    } else {
        bool valid = false;
        if (isValidStoreVersionForReadless(job.storeId, valid) != 0) {
            log().DebugJob(kTag, req->jobId, "Error getting store version valid for readless");
            return answer(amhx::kStatusFailed);
        }
        if (!valid) reply.dedupeFlags &= ~kReadlessDedupe;
    }
    if (job.bySubclient() && job.singleInstancing == 0) reply.dedupeFlags |= kNoSignatureLookup;
    if (deduplicated) {
        bool offline = false;
        if (storeOffline(log(), *req, job.storeId, row.id, offline) != 0) return answer(amhx::kStatusFailed);
        if (offline) reply.dedupeFlags |= kNoSignatureLookup;
    }
    if (!readlessAllowedBySetting() && job.subOpType == kSubOpTypeReadlessSetting)
        reply.dedupeFlags &= ~kReadlessDedupe;
    return answer(amhx::kStatusSuccess);
}
