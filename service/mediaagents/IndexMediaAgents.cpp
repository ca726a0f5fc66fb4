// The media agents that serve the index of a subclient or the block-level
// index of a copy.
#include "Db/Proc/GetCopyForRegularOrBCDIndexMA.h"
#include "Db/Tbl/MMDataPath.h"
#include "Db/Tbl/MMDrivePool.h"
#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/common/CommonMsgs.h"
#include "service/mediaagents/DrivePoolMediaAgentSetting.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "service/mediaagents/PolicyOfJob.h"

using amhx::columns32;
using amhx::kIsolationNoTran;

namespace {
constexpr const char* kTagIndex = "ArMgrHX::getIndexMediaAgent";
constexpr const char* kTagRegularOrBCD = "ArMgrHX::getRegularOrBCDIndexMediaAgent";
constexpr const char* kTagBCD = "ArMgrHX::getBCDIndexMediaAgent";
constexpr int kIndexPolicyKind = 2;
constexpr int kIndexFileType = 2;
constexpr int kNoValidPolicy = 3;

// Policy ids 0 and 1 both stand for "none", so an id of 1 sends getIndexMediaAgent to its search
// by archive file just as 0 does.
bool isNoPolicy(uint64_t archGroupId) { return archGroupId == 0 || archGroupId == 1; }

// The caller's client id wins; otherwise the subclient's client is used, and 0 when that look-up
// fails, which is passed on as it is.
uint64_t clientFor(ArchiveManagerHX& hx, const GetMediaAgentArgsHX_t& args) {
    if (args.clientId != 0) return args.clientId;
    AMHX_ApplicationInfo info;
    return hx.getApplicationInfo(args.appId, &info) == 0 ? static_cast<uint64_t>(info.clientId) : 0;
}
}  // namespace

// Finds a policy first, from the subclient or, failing that, from an index archive file, then its
// copy, and leaves the media agent itself to getMediaAgentByAGC. In this method args->copy is a
// copy precedence, which getAGCFromAGAndCopy turns into a copy id.
int ArchiveManagerHX::getIndexMediaAgent(GetMediaAgentArgsHX_t* args, GetMediaAgentRetHX_t* ret) {
    GetArchGroupArgsHX_t policyArgs = amhx::mediaagents::policyOfJob(*args, kIndexPolicyKind);
    ArchGroup_t policy;
    int rc = getArchGroup(&policyArgs, &policy);
    // Status 3 from getArchGroup means that the subclient has no valid policy. It is let through,
    // because the search by archive file below can still find one.
    if (rc != 0 && rc != kNoValidPolicy) {
        log().Debug(kTagIndex, "Failed to retrieve archive group for appId [%lu].",
                    static_cast<unsigned long>(args->appId));
        return amhx::kStatusFailed;
    }
    uint64_t archGroupId = rc == 0 ? static_cast<uint64_t>(policy.id) : 0;
    uint64_t appId = args->appId;
    if (isNoPolicy(archGroupId)) {
        // The policy of the subclient's latest index archive file, widening the
        // search to the default copy, then to every subclient.
        GetAfileByTimeArgsHX_t search;
        // For subclient 40 and precedence 2 the searches run as (40, 2), (40, 0) and (0, 0),
        // stopping at the first one that finds a file.
        search.appId = appId;
        search.dataType = kIndexFileType;
        search.time = zk::seams::nowSeconds();
        search.copyPrecedence = args->copy;
        search.includeAgedData = 0;
        search.countBCDForIndex = 0;
        GetAfileByTimeRetHX_t found;
        rc = getArchFileByTime(&search, &found);
        // Only "no data" widens the search; any other error skips both retries and is returned
        // below. A precedence that is already 0 is not searched twice.
        if (rc == zk::db::DB_NO_DATA && search.copyPrecedence != 0) {
            search.copyPrecedence = 0;
            rc = getArchFileByTime(&search, &found);
        }
        if (rc == zk::db::DB_NO_DATA && search.appId != 0) {
            search.appId = 0;
            // The file found may belong to another subclient, so the media agent look-up is made
            // without a subclient. clientFor still works from args, and so from the subclient
            // asked for.
            appId = 0;
            rc = getArchFileByTime(&search, &found);
        }
        if (rc != 0 || isNoPolicy(found.afile.archGroupId)) {
            log().Debug(kTagIndex, "Error retrieving any index archive files.");
            if (rc == zk::db::DB_NO_DATA) {
                // The diagnosis gets the search as last widened, the one that found nothing; its
                // own result is ignored so that rc stays the answer.
                int reason = 0;
                (void)getArchFileByTimeDiagnose(&search, reason, ret->messages);
            }
            // An index file without a policy names no media agent: a failure, not success.
            return rc != 0 ? rc : kNoValidPolicy;
        }
        archGroupId = found.afile.archGroupId;
    }
    unsigned long copyId = 0;
    // Both ways of finding a policy meet here, so archGroupId is above 1 from this point on.
    rc = getAGCFromAGAndCopy(archGroupId, args->copy, &copyId, args->tran);
    if (rc != 0) return rc;
    GetMediaAgentByAGCArgs_t byAGC;
    byAGC.archGroupId = archGroupId;
    byAGC.copyId = copyId;
    byAGC.clientId = clientFor(*this, *args);
    byAGC.appId = appId;
    byAGC.tran = args->tran;
    return getMediaAgentByAGC(&byAGC, ret);
}

// Leaves the choice of policy and copy to a stored procedure and turns its return code into this
// method's status; only code 0 goes on to the media agent look-up.
int ArchiveManagerHX::getRegularOrBCDIndexMediaAgent(GetMediaAgentArgsHX_t* args, GetMediaAgentRetHX_t* ret) {
    GetCopyForRegularOrBCDIndexMA proc(nullptr);
    const auto ids = columns32(args->appId, args->copy);
    int rc = zk::db::DB_NO_DATA;  // ids too wide for their columns name no copy
    if (ids) {
        proc.setValues((*ids)[0], (*ids)[1]);
        rc = getOneRow(proc, false, -1, 0);
    }
    const unsigned long appId = static_cast<unsigned long>(args->appId);
    const unsigned long copy = static_cast<unsigned long>(args->copy);
    // This tests whether the procedure gave a row at all; the procedure's own verdict, o_retCode,
    // is read only after that.
    if (rc != zk::db::DB_OK) {
        log().Debug(kTagRegularOrBCD,
                    "Failed to get preferred copyId for appId[%lu] copy[%lu]. GetCopyForRegularOrBCDIndexMA failed "
                    "with Error[%d/%s]",
                    appId, copy, rc, proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    const GetCopyForRegularOrBCDIndexMA_t& row = *proc.getDataPtr();
    switch (row.o_retCode) {
        case 0: {
            GetMediaAgentByAGCArgs_t byAGC;
            byAGC.archGroupId = static_cast<uint64_t>(row.o_archGrpId);
            byAGC.copyId = static_cast<uint64_t>(row.o_copyId);
            // The caller's client takes precedence over the one that the procedure found for the
            // subclient.
            byAGC.clientId = args->clientId != 0 ? args->clientId : static_cast<uint64_t>(row.o_clientId);
            byAGC.appId = args->appId;
            byAGC.tran = args->tran;
            return getMediaAgentByAGC(&byAGC, ret);
        }
        case kNoValidPolicy:
            log().Debug(kTagRegularOrBCD,
                        "Failed to get preferred copyId for appId[%lu] copy[%lu]. GetCopyForRegularOrBCDIndexMA "
                        "failed to find a valid storage policy association",
                        appId, copy);
            return kNoValidPolicy;
        case amhx::kStatusNoCopyForPrecedence:
            log().Debug(kTagRegularOrBCD,
                        "Failed to get preferred copyId for appId[%lu] copy[%lu]. GetCopyForRegularOrBCDIndexMA "
                        "failed to find a valid storage policy copy for the given copy precedence",
                        appId, copy);
            return amhx::kStatusNoCopyForPrecedence;
        // Codes without a case of their own become the general failure; the raw code is kept only
        // in the log line.
        default:
            log().Debug(kTagRegularOrBCD,
                        "Failed to get preferred copyId for appId[%lu] copy[%lu]. GetCopyForRegularOrBCDIndexMA "
                        "failed with Error[%d]",
                        appId, copy, row.o_retCode);
            return amhx::kStatusFailed;
    }
}

// Goes from copy to data path to client. With no copy named, the policy's default snapshot copy is
// used: policy 12 with copy 0 reads defaultSnapCopy of policy 12, while a copy above 0 makes the
// policy id irrelevant. The two names are written only on success.
int ArchiveManagerHX::getBCDIndexMediaAgent(int archGroupId, int copyId, int& mediaAgentId, std::string& mediaAgentName,
                                            std::string& mangledHostName) {
    if (copyId <= 0) {
        // The policy matters only when no copy is named; ids up to 1 name no policy, so nothing is
        // left to look up.
        if (archGroupId <= 1) {
            log().Debug(kTagBCD, "Failed because both copy and archGroupId are invalid");
            return kNoValidPolicy;
        }
        ArchGroup policy(nullptr);
        policy.setIsolationType(kIsolationNoTran);
        policy.setWhere("id = %d", archGroupId);
        const int rc = getOneRow(policy, false, -1, 0);
        if (rc != zk::db::DB_OK) {
            log().Debug(kTagBCD, "Failed to retrieve one row from archGroup table for id [%d]. %s", archGroupId,
                        policy.getErrorStr(rc));
            return rc;
        }
        copyId = policy.getDataPtr()->defaultSnapCopy;
    }
    MMDataPath path(nullptr);
    path.setIsolationType(kIsolationNoTran);
    path.setTop(1);
    path.setWhere("CopyId = %d", copyId);
    // Paths with the lowest bit of Flag set sort first, so a path with Flag 3 is taken before one
    // with Flag 2. The bit orders the paths but does not filter them: without such a path, another
    // one of the copy is still used.
    path.setOrderBy("(Flag & 1) DESC");
    int rc = getOneRow(path, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Error(kTagBCD, "Error retrieving BCD Index datapath  for copy [%d]: %s", copyId, path.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    mediaAgentId = path.getDataPtr()->HostClientId;
    const int drivePoolId = path.getDataPtr()->DrivePoolId;
    // The pool is tested first, so the setting is consulted only for a path that has a drive pool.
    // Once the switch is on, a pool that cannot be read fails the look-up instead of falling back
    // to the path's host.
    if (drivePoolId > 0 && amhx::mediaagents::useDrivePoolMediaAgent()) {
        MMDrivePool pool(nullptr);
        pool.setIsolationType(kIsolationNoTran);
        pool.setTop(1);
        pool.setWhere("DrivePoolId = %d", drivePoolId);
        rc = getOneRow(pool, false, -1, 0);
        if (rc != zk::db::DB_OK) {
            log().Error(kTagBCD, "Error retrieving BCD Index drivepool for copy [%d]: %s", copyId,
                        pool.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
        // Only a pool with an NDMP host replaces the media agent, by the pool's ClientId; with
        // NDMPHostId 0 the data path's host stays.
        if (pool.getDataPtr()->NDMPHostId != 0) mediaAgentId = pool.getDataPtr()->ClientId;
    }
    // Made after the possible replacement above, so that both names belong to the media agent
    // finally chosen.
    ZKClient client(static_cast<unsigned long>(mediaAgentId));
    client.getShortName(mediaAgentName, nullptr);
    client.getNetworkHostnameMangled(mangledHostName, nullptr);
    return 0;
}
