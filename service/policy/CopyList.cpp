// The copies of one storage policy (or one copy of it) with the media agent,
// library and pools of each copy's first data path, the local deployment and,
// on request, the linked copy and the interface pair towards the primary
// copy's media agent.
#include <map>

#include "Db/Cursor/APP_QuadrelAliasName.h"
#include "Db/Proc/MMS2getCopyFailOverConfig.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "Db/Tbl/archPipeline.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/CopyTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "service/policy/PolicyLookupRecords.h"

using amhx::idValue;
using amhx::kIsolationNoTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
constexpr const char* kTag = "ArMgrHX::getArchGroupCopyList";
using archmgr::catalog::values::kTransitiveCopyType;
constexpr int kLinkedCopyFlag = 0x80000;
constexpr int kOwnDataPath = 1;
constexpr int kPrimaryCopyDataPath = 0;

// The first fail-over configuration row of a copy: 0 with the row in the
// wrapper, else the failed open or fetch status (no row included).
int readFailOver(MMS2getCopyFailOverConfig& config, int copyId, int ownDataPath) {
    config.setValues(0, copyId, 0, 1, ownDataPath);
    int rc = config.openCursor();
    if (rc == DB_OK) rc = config.fetchCursor(false);
    config.closeCursor();
    return rc;
}

void fillFromFailOver(ArchGroupCopyListEl_t& entry, const MMS2getCopyFailOverConfig_t& row) {
    entry.hostName = row.o_hostName;
    entry.MAName = row.o_MAName;
    entry.MAId = row.o_MAId;
    entry.libName = row.o_libName;
    entry.libId = row.o_libId;
    entry.libType = row.o_libType;
    entry.masterPoolName = row.o_masterPoolName;
    entry.masterPoolId = row.o_masterPoolId;
    entry.drivePoolName = row.o_drivePoolName;
    entry.drivePoolId = row.o_drivePoolId;
    entry.spareGroupName = row.o_spareGroupName;
    entry.spareGroupId = row.o_spareGroupId;
    entry.isHWCompression = row.o_HWCompression > 0;
    entry.isHWEncryption = row.o_HWEncryption > 0;
    entry.infoText = "None";
    entry.extraValue = 0;
}
// Fills one entry beyond its row: the local deployment and the first data
// path's media agent, library and pools. pairCopyId (a secondary copy asked
// for alone with its interface pairs) first takes the primary media agent
// from the default copy's data path. 0, or 2 after the log line.
int describeCopy(ArchiveManagerHX& hx, ArchGroupCopyListEl_t& entry, int pairCopyId, int defaultCopy,
                 MMS2getCopyFailOverConfig& config, int& primaryMediaAgent) {
    const int copyId = entry.copy.id;
    entry.quadrelId = kLocalDeployment;
    APP_QuadrelAliasName deployment(nullptr);
    deployment.setValues(kLocalDeployment);
    int state = 0;
    if (int rc = getNextRow(deployment, &state, -1, 0)) {
        hx.log().Debug(kTag, "Error retrieving default quadrel name for quadrel [%d], error[%s]", kLocalDeployment,
                       deployment.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    entry.quadrelName = deployment.getDataPtr()->aliasName;

    if (pairCopyId != 0 && pairCopyId != defaultCopy && primaryMediaAgent == 0) {
        if (int rc = readFailOver(config, pairCopyId, kPrimaryCopyDataPath)) {
            hx.log().Error(kTag, "Error retrieving MA info for AGC [%d], error [%s]", copyId, config.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
        primaryMediaAgent = config.getDataPtr()->o_MAId;
    }
    if (int rc = readFailOver(config, copyId, kOwnDataPath)) {
        hx.log().Error(kTag, "Error retrieving MA info for AGC [%d], error [%s]", copyId, config.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    fillFromFailOver(entry, *config.getDataPtr());
    if (copyId == defaultCopy) primaryMediaAgent = config.getDataPtr()->o_MAId;
    return 0;
}

// The linked copy of each entry, and for every entry but the default copy's
// the active interface pair between its media agent and the primary copy's, in
// either direction; a failed read is logged and the pass goes on.
void linkInterfacePairs(ArchiveManagerHX& hx, GetAgroupCopyListRetHX_t* ret,
                        const std::map<int, ArchGroupCopyListEl_t>& linkedBySource, ArchPipeline& pipes,
                        int primaryMediaAgent, int defaultCopy) {
    for (ArchGroupCopyListEl_t& entry : ret->list) {
        auto linked = linkedBySource.find(entry.copy.id);
        if (linked != linkedBySource.end()) {
            entry.linkedCopyId = linked->second.copy.id;
            entry.linkedCopyName = linked->second.copy.name;
        }
        if (entry.copy.id == defaultCopy) continue;
        const int copyMediaAgent = static_cast<int>(entry.MAId);
        pipes.setWhere(
            "((srcClientId = %d AND destClientId = %d) OR (srcClientId = %d AND destClientId = %d)) AND isActive = 1",
            primaryMediaAgent, copyMediaAgent, copyMediaAgent, primaryMediaAgent);
        pipes.setTop(1);
        int rc = getOneRow(pipes, false, -1, 0);
        if (rc == DB_NO_DATA) continue;
        if (rc != DB_OK) {
            hx.log().Debug(kTag,
                           "Error retrieving active interface pair for primary copy [%d] and secondary copy [%d], "
                           "error[%s]",
                           defaultCopy, entry.copy.id, pipes.getErrorStr(rc));
            continue;
        }
        const ArchPipeline_t& pair = *pipes.getDataPtr();
        const bool primaryIsSource = pair.srcClientId == primaryMediaAgent;
        entry.primaryInterface = primaryIsSource ? pair.srcInterface : pair.destInterface;
        entry.copyInterface = primaryIsSource ? pair.destInterface : pair.srcInterface;
    }
}

// The catalogue reads of one listing, all in the caller's transaction or,
// without one, each on its own.
struct CopyListReads {
    ArchGroupCopy copies;
    ArchGroup policy;
    ArchPipeline pipes;
    MMS2getCopyFailOverConfig config;

    explicit CopyListReads(DBtran* tran) : copies(tran), policy(tran), pipes(tran), config(tran) {
        if (tran) return;
        copies.setIsolationType(kIsolationNoTran);
        policy.setIsolationType(kIsolationNoTran);
        pipes.setIsolationType(kIsolationNoTran);
        config.setIsolationType(kIsolationNoTran);
    }
};

// What the copy pass gathers for the interface pair pass.
struct CopyWalk {
    int primaryMediaAgent = 0;
    std::map<int, ArchGroupCopyListEl_t> linkedBySource;
};

// The policy's row into the wrapper: 0, 3 when there is no such policy, else
// failed after the log line.
int readPolicy(ArchiveManagerHX& hx, ArchGroup& policy, const GetAgroupCopyListArgsHX_t& args) {
    policy.setWhere("id = %lld", idValue(args.archGroupId));
    int rc = getOneRow(policy, false, -1, 0);
    if (rc == DB_NO_DATA) {
        hx.log().Error(kTag, "archGroup ID [%lu] does not exist", static_cast<unsigned long>(args.archGroupId));
        return 3;
    }
    if (rc != DB_OK) {
        hx.log().Error(kTag, "Error retrieving archGroup entry for id [%lu], error [%s]",
                       static_cast<unsigned long>(args.archGroupId), policy.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}

// Appends the policy's copies (or the one copy asked for), each described by
// its first data path. 0, or failed after the log line.
int listCopies(ArchiveManagerHX& hx, const GetAgroupCopyListArgsHX_t& args, int copyId, const ArchGroup_t& group,
               CopyListReads& reads, GetAgroupCopyListRetHX_t& ret, CopyWalk& walk) {
    ArchGroupCopy& copies = reads.copies;
    if (copyId != 0)
        copies.setWhere("id = %d and archGroupId = %d and id > 0", copyId, group.id);
    else
        copies.setWhere("archGroupId = %d and id > 0 and type <> %d", group.id, kTransitiveCopyType);
    const int pairCopyId = copyId != 0 && args.withInterfacePairs ? copyId : 0;
    bool anyCopy = false;
    int rc = copies.openCursor();
    while (rc == DB_OK && (rc = copies.fetchCursor(false)) == DB_OK) {
        anyCopy = true;
        const ArchGroupCopy_t& copyRow = *copies.getDataPtr();
        ArchGroupCopyListEl_t entry;
        entry.copy = copyRow;
        if (copyRow.flags & kLinkedCopyFlag) walk.linkedBySource[copyRow.sourceCopyId] = entry;

        if (describeCopy(hx, entry, pairCopyId, group.defaultCopy, reads.config, walk.primaryMediaAgent) != 0) {
            copies.closeCursor();
            return amhx::kStatusFailed;
        }
        ret.list.push_back(entry);
    }
    copies.closeCursor();
    if (rc != DB_NO_DATA) {
        hx.log().Debug(kTag, "Error retrieving list of copies for group [%lu], error[%s]",
                       static_cast<unsigned long>(args.archGroupId), copies.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (!anyCopy)
        hx.log().Debug(kTag, "no copy found for arch group [%lu]", static_cast<unsigned long>(args.archGroupId));
    return 0;
}
}  // namespace

int ArchiveManagerHX::getArchGroupCopyList(GetAgroupCopyListArgsHX_t* args, GetAgroupCopyListRetHX_t* ret) {
    if (!ret) {
        log().Debug(kTag, " called with NULL return structure pointer");
        return -1;
    }
    CopyListReads reads(args->tran);
    if (int status = readPolicy(*this, reads.policy, *args)) return status;
    const ArchGroup_t& group = *reads.policy.getDataPtr();
    // A copy id too wide for its column names no copy.
    const auto wantedCopy = amhx::column32(args->copyId);
    if (!wantedCopy) {
        log().Debug(kTag, "no copy found for arch group [%lu]", static_cast<unsigned long>(args->archGroupId));
        return 0;
    }
    ret->defaultCopy = group.defaultCopy;
    ret->defaultSnapCopy = group.defaultSnapCopy;
    ret->flags = group.flags;
    ret->SIBlockSizeKB = group.SIBlockSizeKB;

    CopyWalk walk;
    if (int status = listCopies(*this, *args, *wantedCopy, group, reads, *ret, walk)) return status;
    if (args->withInterfacePairs)
        linkInterfacePairs(*this, ret, walk.linkedBySource, reads.pipes, walk.primaryMediaAgent, group.defaultCopy);
    return 0;
}
