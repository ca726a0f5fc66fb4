// Summaries of all storage policies, and the policies with a data path on a
// media agent.
#include "Db/Cursor/archGroupByMediaAgent.h"
#include "Db/Proc/archGroupList.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/policy/PolicyLookupRecords.h"

using amhx::kIsolationNoTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

// Reads storage policies through database cursors into list records. The general list folds the
// rows of one policy into a single entry: the first row fills it, and further rows with the same
// id add only one more id to incrSPFor. It therefore relies on the rows of a policy arriving next
// to each other. The media-agent list keeps one entry per row. In both, running out of rows is
// success, and another database error is logged, raised as an event and returned as a failure.
const char* textOf(const char* text) { return text ? text : ""; }

// One list entry from the first row of a policy.
void fillEntry(ArchGroupListEl_t& entry, const ArchGroupList_t& row) {
    entry.archGroupId = row.o_archGroupId;
    entry.archGroupName = row.o_archGroupName;
    entry.maxStreams = row.o_maxStreams;
    entry.copyNum = row.o_copyNum;
    entry.numDeDupCopies = row.o_numDeDupCopies;
    entry.numSiloedCopies = row.o_numSiloedCopies;
    entry.spareCount = 0;
    entry.defaultCopy = row.o_defaultCopy;
    entry.defaultSnapCopy = row.o_defaultSnapCopy;
    entry.copyName = row.o_copyName;
    entry.drivePoolType = row.o_drivePoolType;
    entry.osId = row.o_osId;
    entry.type = row.o_type;
    entry.flags = row.o_flags;
    entry.isNRSInstalled = row.o_isNRSInstalled != 0 ? 1 : 0;
    entry.numApplications = row.o_numApplications;
    entry.drivePoolId = row.o_drivePoolId;
    entry.isCenteraPartOfDefCopy = row.o_isCenteraPartOfDefCopy;
    entry.incrSP = row.o_incrSP;
    entry.incrSPName = row.o_incrSPName;
    // The caller reuses one entry for policy after policy, so ids left from the previous policy
    // must go before this row's id is added.
    entry.incrSPFor.clear();
    if (row.o_isINCRSPFor != 0)
        entry.incrSPFor.push_back(static_cast<uint64_t>(static_cast<int64_t>(row.o_isINCRSPFor)));
    entry.isCIEnabled = row.o_isCIEnabled;
    entry.isMultiplexingEnabled = row.o_isMultiplexingEnabled;
    entry.isSnapToMediaEnabled = row.o_isSnapToMediaEnabled;
    entry.isAuxcopyEncEnabled = row.o_isAuxcopyEncEnabled;
    entry.SIBlockSizeKB = row.o_SIBlockSizeKB;
    entry.AuxCopyAlertGB = row.o_AuxCopyAlertGB;
    entry.AuxCopyAlertDays = row.o_AuxCopyAlertDays;
    entry.description = textOf(row.o_description);
    entry.ClientsCount = row.o_ClientsCount;
    entry.numNonGDSPDedupeCopies = row.o_numNonGDSPDedupeCopies;
    entry.isIBMiVTL = row.o_isIBMiVTL;
    entry.logSP = row.o_logSP;
    entry.logSPName = row.o_logSPName;
    entry.fullSPCountIsLogSPFor = row.o_fullSPCountIsLogSPFor;
}
}  // namespace

int ArchiveManagerHX::getArchGroupList(GetAgroupListByQuadrelArgsHX_t* args, GetAgroupListByQuadrelRetHX_t* ret) {
    return getArchGroupListForUserId(args, ret, 0);
}

// Rows (policy 5, incrSPFor 7), (5, 9) and (6, 0) give two entries, 5 with {7, 9} and 6 with an
// empty incrSPFor, and a count of 2. args may be null, ret may not.
int ArchiveManagerHX::getArchGroupListForUserId(GetAgroupListByQuadrelArgsHX_t* args,
                                                GetAgroupListByQuadrelRetHX_t* ret, int userId) {
    constexpr const char* kTag = "ArMgrHX::getArchGroupListForUserId";
    ret->count = 0;
    ret->list.clear();
    ArchGroupList policies(args ? args->tran : nullptr);
    policies.setIsolationType(kIsolationNoTran);
    policies.setValues(userId, 0, 0);
    ArchGroupListEl_t entry;
    // Until the first row is in, the entry holds no policy, so its default id must be neither
    // compared nor stored.
    bool underWay = false;
    int state = 0;
    int rc;
    while ((rc = getNextRow(policies, &state, -1, 0)) == DB_OK) {
        const ArchGroupList_t& row = *policies.getDataPtr();
        if (underWay && row.o_archGroupId == entry.archGroupId) {
            entry.incrSPFor.push_back(static_cast<uint64_t>(static_cast<int64_t>(row.o_isINCRSPFor)));
            continue;
        }
        // A new id means the previous policy is complete; it has to be stored before fillEntry
        // overwrites it.
        if (underWay) ret->list.push_back(entry);
        underWay = true;
        ++ret->count;
        fillEntry(entry, row);
    }
    // No later row triggers the storing of the last policy, so it happens here. This also runs
    // after a failed read, which leaves the policies read so far in the list.
    if (underWay) ret->list.push_back(entry);
    if (rc == DB_NO_DATA) {
        if (!underWay) log().DebugLvl(kTag, kDebugDetail, "no ArchGroup");
        return 0;
    }
    log().Debug(kTag, "Error retrieving list of archive groups, error = %s", policies.getErrorStr(rc));
    m_event.CriticalEvent(amhx::kEventPolicyListFailed, 0, 0);
    ret->errorText = policies.getErrorStr(rc);
    return amhx::kStatusFailed;
}

// Appends to the caller's list without clearing it, and rows read before a failure stay there.
int ArchiveManagerHX::getArchGroupListByMediaAgent(GetArchGroupListByMediaAgentArgs_t* args,
                                                   GetArchGroupListByMediaAgentRet_t* ret) {
    ArchGroupByMediaAgent policies(args->tran);
    if (!args->tran) policies.setIsolationType(kIsolationNoTran);
    policies.setValues(args->mediaAgentId, args->drivePoolType);
    int state = 0;
    int rc;
    while ((rc = getNextRow(policies, &state, -1, 0)) == DB_OK) ret->list.push_back(*policies.getDataPtr());
    if (rc == DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getArchGroupListByMediaAgent", "%s", policies.getErrorStr(rc));
    m_event.CriticalEvent(amhx::kEventPolicyListFailed, 0, 0);
    return amhx::kStatusFailed;
}
