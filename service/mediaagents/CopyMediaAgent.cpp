// The media agent that serves one copy of a storage policy for a client: the
// first data path of the fail-over list for the analytics policy, else the
// preferred media agent that the media manager picks, completed from its
// drive pool.
#include <array>

#include "Db/Proc/MMS2GetDrivePoolInfo.h"
#include "Db/Tbl/MMDataPath.h"
#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvMessageContainer.h"
#include "platform/mm/MMDebug.h"
#include "service/common/CommonMsgs.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "service/mediaagents/PolicyOfJob.h"
#include "service/mediaagents/ZKMMDBCopyFailover.h"

using amhx::columns32;
using amhx::idValue;
using amhx::readOutsideTran;

namespace {
constexpr const char* kTagByAGC = "ArMgrHX::getMediaAgentByAGC";
constexpr const char* kTagMediaAgent = "ArMgrHX::getMediaAgent";
constexpr int kDataPolicyKind = 1;
constexpr int kAnalyticsPolicyType = 4;
// Kept apart from the general failure status so that a caller can tell a missing policy, or below
// a missing drive pool row, from a failed read.
constexpr int kStatusNoPolicy = 3;
constexpr int kStatusNoDrivePoolRow = 28;

// Ids 0 and 1 both count as "no policy"; real policies start at 2, which is why readPolicy tests
// for an id above 1.
bool isNoPolicy(uint64_t archGroupId) { return archGroupId == 0 || archGroupId == 1; }

// The reason for the caller when one is wanted.
void noteFailure(GetMediaAgentRetHX_t* ret, int mmErrorCode) {
    // The media manager's own error code is translated to an event message id first; a caller that
    // passed no message container still gets the status and the log line.
    if (ret->messages) ret->messages->SetMessageID(MMS2BaseError::getEvEventErrorCodeID(mmErrorCode), true);
}

// The analytics policy's copy is served by the first data path of its
// fail-over list, named from its client record: no drive pool names it.
int analyticsMediaAgent(EvDebug& log, ZKMMDBCopyFailover& failover, int copyId32, uint64_t copyId,
                        GetMediaAgentRetHX_t* ret) {
    // The list is allocated by getCopyFailoverList and handed back through deleteList, so the one
    // field needed from it is copied out before that call.
    MMDataPath_t* list = nullptr;
    int count = 0;
    if (failover.getCopyFailoverList(copyId32, list, count) != 0) {
        noteFailure(ret, failover.getErrorCode());
        log.Debug(kTagByAGC, "ZKMMDBCopyFailover::getCopyFailoverList() returned error [%d] for copy [%lu].",
                  failover.getErrorCode(), static_cast<unsigned long>(copyId));
        return amhx::kStatusFailed;
    }
    if (count > 0) ret->mediaAgentId = static_cast<uint64_t>(list[0].HostClientId);
    ZKMMDBCopyFailover::deleteList(list);
    // The names are looked up by the id just stored, so the id has to be set first. Drive pool and
    // library fields are not filled on this path.
    ZKClient client(static_cast<unsigned long>(ret->mediaAgentId));
    client.getNetworkHostname(ret->mediaAgentHostName, nullptr);
    client.getShortName(ret->mediaAgentName, nullptr);
    return 0;
}

// Any other copy is served by the media agent that the media manager prefers
// for the client, with its drive pool's library and host.
int preferredMediaAgent(EvDebug& log, ZKMMDBCopyFailover& failover, const GetMediaAgentByAGCArgs_t* args,
                        const std::array<int, 3>& ids, uint64_t copyId, GetMediaAgentRetHX_t* ret) {
    // The binding goes by position: copy, client, subclient, the order in which getMediaAgentByAGC
    // passes them to columns32. Changing one side alone would swap ids without a compile error,
    // since all three are ints.
    const auto [copyId32, clientId32, appId32] = ids;
    int drivePoolId = 0;
    // The media manager answers with a drive pool, not a media agent; the pool's row below then
    // gives the host, its names and the library.
    if (failover.getPrefferedMediaAgent(copyId32, clientId32, static_cast<long long>(args->jobId), appId32,
                                        drivePoolId, args->tran, args->flag, static_cast<int>(args->number)) != 0) {
        noteFailure(ret, failover.getErrorCode());
        log.Debug(kTagByAGC,
                  "ZKMMDBCopyFailover::getPrefferedMediaAgent() returned error [%d] for copy [%lu] APP_Client [%lu].",
                  failover.getErrorCode(), static_cast<unsigned long>(copyId),
                  static_cast<unsigned long>(args->clientId));
        return amhx::kStatusFailed;
    }
    MMS2GetDrivePoolInfo pool(args->tran);
    readOutsideTran(pool, args->tran);
    pool.setValues(drivePoolId);
    const int poolRc = getOneRow(pool, false, -1, 0);
    if (poolRc != zk::db::DB_OK) {
        log.Debug(kTagByAGC, "Error retrieving drive pool info for drivePoolId [%d]. %s", drivePoolId,
                  pool.getErrorStr(poolRc));
        // A pool id without a row gets its own status, 28; any other read error becomes the
        // general failure.
        return poolRc == zk::db::DB_NO_DATA ? kStatusNoDrivePoolRow : amhx::kStatusFailed;
    }
    const MMS2GetDrivePoolInfo_t& info = *pool.getDataPtr();
    // The reply's fields are filled only once the pool's row is in hand, so a failure above
    // changes nothing in the reply but its messages.
    ret->drivePoolId = static_cast<uint64_t>(drivePoolId);
    ret->drivePoolType = static_cast<uint64_t>(info.o_drivePoolType);
    ret->mediaAgentId = static_cast<uint64_t>(info.o_hostClientId);
    ret->mediaAgentName = info.o_hostClientName;
    ret->mediaAgentHostName = info.o_hostName;
    ret->libraryId = static_cast<uint64_t>(info.o_libraryId);
    return 0;
}
// The caller's storage policy for a subclient's job, named by its data policy:
// its id and default copy go into the look-up by copy.
int choosePolicyCopy(ArchiveManagerHX& hx, const GetMediaAgentArgsHX_t* args, GetMediaAgentByAGCArgs_t& byAGC) {
    // Used only when the caller names no copy. If the policy found has id 12 and default copy 30,
    // the look-up goes on with policy 12 and copy 30.
    GetArchGroupArgsHX_t policyArgs = amhx::mediaagents::policyOfJob(*args, kDataPolicyKind);
    ArchGroup_t policy;
    if (hx.getArchGroup(&policyArgs, &policy) != 0) {
        hx.log().Debug(kTagMediaAgent, "Failed to retrieve archive group for appId [%lu].",
                       static_cast<unsigned long>(args->appId));
        return amhx::kStatusFailed;
    }
    byAGC.archGroupId = static_cast<uint64_t>(policy.id);
    byAGC.copyId = static_cast<uint64_t>(policy.defaultCopy);
    return 0;
}

// A subclient without a storage policy: the event names it so that the
// operator can associate one.
void reportNoPolicy(ArchiveManagerHX& hx, EvEvent& events, const GetMediaAgentByAGCArgs_t* args) {
    // The result is ignored on purpose of reporting: if the look-up fails, the event and the log
    // line still go out with whatever names info holds.
    AMHX_ApplicationInfo info;
    (void)hx.getApplicationInfo(args->appId, &info);
    // The names go in before MajorEvent raises the event, from the widest level, the client, down
    // to the subclient, as in the log line.
    events << info.clientName.c_str() << info.agentName.c_str() << info.instanceName.c_str()
           << info.backupSetName.c_str() << info.subclientName.c_str();
    events.MajorEvent(amhx::kEventInvalidPolicy, static_cast<long long>(args->jobId), 0);
    hx.log().Debug(kTagByAGC,
                   "Invalid Storage Policy ID. Please verify Client[%s], Agent[%s], Instance[%s], Backupset[%s], "
                   "Subclient[%s] is associated to a valid Storage Policy.",
                   info.clientName.c_str(), info.agentName.c_str(), info.instanceName.c_str(),
                   info.backupSetName.c_str(), info.subclientName.c_str());
}

// The storage policy named, else the one of the copy named.
int readPolicy(EvDebug& log, const GetMediaAgentByAGCArgs_t* args, ArchGroup& policy) {
    readOutsideTran(policy, args->tran);
    // With policy 1 and copy 30 the policy is found through copy 30; with policy 12 and copy 30 it
    // is read by id 12 and the copy plays no part here. The caller has already turned away
    // requests that name neither.
    if (args->archGroupId > 1)
        policy.setWhere("id = %lld", idValue(args->archGroupId));
    else
        policy.setWhere("id = (SELECT archGroupId FROM archGroupCopy WHERE id = %lld)", idValue(args->copyId));
    const int rc = getOneRow(policy, false, -1, 0);
    if (rc != zk::db::DB_OK)
        log.Debug(kTagByAGC, "Failed to retrieve one row from archGroup table for id [%lu]. %s",
                  static_cast<unsigned long>(args->archGroupId), policy.getErrorStr(rc));
    return rc;
}
}  // namespace

// Prepares the arguments for getMediaAgentByAGC, which does the real look-up. Here args->copy is a
// copy id, not a precedence as in getIndexMediaAgent. When it is given, no policy id is set and
// readPolicy finds the policy through the copy.
int ArchiveManagerHX::getMediaAgent(GetMediaAgentArgsHX_t* args, GetMediaAgentRetHX_t* ret) {
    GetMediaAgentByAGCArgs_t byAGC;
    byAGC.copyId = args->copy;
    if (args->copy == 0)
        if (int rc = choosePolicyCopy(*this, args, byAGC); rc != 0) return rc;
    byAGC.clientId = args->clientId;
    AMHX_ApplicationInfo info;
    // The subclient's own client fills in only when the caller named none. A failed look-up is not
    // an error: the client id stays 0 and the look-up goes on.
    if (byAGC.clientId == 0 && args->appId != 0 && getApplicationInfo(args->appId, &info) == 0)
        byAGC.clientId = static_cast<uint64_t>(info.clientId);
    byAGC.jobId = args->jobId;
    byAGC.appId = args->appId;
    byAGC.tran = args->tran;
    return getMediaAgentByAGC(&byAGC, ret);
}

// Resolves policy and copy, then lets the policy's type choose how the media agent is found.
// Returns 0 with the reply filled, 3 when neither policy nor copy is named, a database result when
// the policy cannot be read or an id does not fit, else the status of the helper used.
int ArchiveManagerHX::getMediaAgentByAGC(GetMediaAgentByAGCArgs_t* args, GetMediaAgentRetHX_t* ret) {
    log().DebugLvl(kTagByAGC, kDebugDump,
                   "Arguments Policy Id=[%lu], Client Id=[%lu], Job Id=[%lu], Copy Id=[%lu], App Id=[%lu]",
                   static_cast<unsigned long>(args->archGroupId), static_cast<unsigned long>(args->clientId),
                   static_cast<unsigned long>(args->jobId), static_cast<unsigned long>(args->copyId),
                   static_cast<unsigned long>(args->appId));
    if (isNoPolicy(args->archGroupId) && args->copyId == 0) {
        // The operator event is raised only for callers that want messages; the status is the same
        // either way.
        if (ret->messages) reportNoPolicy(*this, m_event, args);
        return kStatusNoPolicy;
    }
    ArchGroup policy(args->tran);
    if (int rc = readPolicy(log(), args, policy); rc != zk::db::DB_OK) return rc;
    // The row belongs to policy, so policy has to live as long as row is used, down to the type
    // test below.
    const ArchGroup_t& row = *policy.getDataPtr();
    // A copy named by the caller wins over the policy's default: copy 31 with a policy whose
    // default is 30 is looked up as 31, and copy 0 as 30.
    const uint64_t copyId = args->copyId != 0 ? args->copyId : static_cast<uint64_t>(row.defaultCopy);
    // The ids arrive as 64-bit values while the catalogue columns are 32 bits wide; an id that
    // does not fit is reported as no data instead of being cut to some other row's id.
    const auto ids = columns32(copyId, args->clientId, args->appId);
    if (!ids) {
        log().Debug(kTagByAGC, "No copy [%lu] with client [%lu] and subclient [%lu]: an id does not fit its column",
                    static_cast<unsigned long>(copyId), static_cast<unsigned long>(args->clientId),
                    static_cast<unsigned long>(args->appId));
        return zk::db::DB_NO_DATA;
    }
    MMDebug mmDebug;
    ZKMMDBCopyFailover failover(mmDebug);
    const int found = row.type == kAnalyticsPolicyType
                          ? analyticsMediaAgent(log(), failover, (*ids)[0], copyId, ret)
                          : preferredMediaAgent(log(), failover, args, *ids, copyId, ret);
    if (found != 0) return found;
    // Neither helper sets the mangled host name, so it is looked up here for both, from the media
    // agent id they stored.
    ZKClient client(static_cast<unsigned long>(ret->mediaAgentId));
    client.getNetworkHostnameMangled(ret->mangledHostName, nullptr);
    log().DebugLvl(kTagByAGC, kDebugDump,
                   "Return DrivePool Id=[%lu], Library Id=[%lu], MediaAgent Id=[%lu], MediaAgent Name=[%s]",
                   static_cast<unsigned long>(ret->drivePoolId), static_cast<unsigned long>(ret->libraryId),
                   static_cast<unsigned long>(ret->mediaAgentId), ret->mediaAgentName.c_str());
    return 0;
}
