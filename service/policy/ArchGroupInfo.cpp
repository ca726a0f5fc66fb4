// The description of one storage policy: with the media-management side
// (default data path, media agent's operating system and NDMP ability, copy
// lists), or from the policy row alone with its media password.
#include "Db/Cursor/archGroupInfo.h"

#include <memory>

#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "Db/Tbl/archStream.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/CopyTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "platform/clients/ZKSimSystemOS.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBResult.h"
#include "service/policy/PolicyLookupRecords.h"

using amhx::kIsolationNoTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
using archmgr::catalog::values::kTransitiveCopyType;
constexpr int kNDMPRemoteServerProperty = 1004;
constexpr unsigned long kReleaseAlwaysNDMP = 14;  // releases above it always have it
constexpr int kSystemOSLookup = 4;
constexpr const char* kTagInfo = "ArMgrHX::getArchGroupInfo";
constexpr const char* kTagWithoutMM = "ArMgrHX::getArchGroupInfoWithoutMM";

// Ids 0 and 1 name no storage policy a caller may ask about: true after the
// log line for those.
bool rejectPolicyId(ArchiveManagerHX& hx, const char* tag, uint64_t id) {
    if (id != 0 && id != 1) return false;
    hx.log().Debug(tag, "[%s]: The input archGroup ID is invalid.", tag);
    return true;
}

// The result's fields from the policy information row.
void fillFromInfoRow(GetAgroupInfoRet_t& ret, const ArchGroupInfo_t& row) {
    ret.archGroupId = row.archGroupId;
    ret.defaultCopy = row.defaultCopyId;
    ret.maxStreams = row.maxStreams;
    ret.numDeDupCopies = row.numDeDupCopies;
    ret.numStreams = row.numAllStreams;
    ret.archGroupName = row.archGroupName;
    ret.defaultCopyName = row.defaultCopyName;
    ret.description = row.archGroupDescript ? row.archGroupDescript : "";
    ret.drivePoolType = row.drivePoolType;
    ret.type = row.type;
    ret.numApplications = row.numApplications;
    ret.incrSP = row.incrSP;
    ret.SIBlockSizeKB = row.SIBlockSizeKB;
    ret.AuxCopyAlertGB = row.AuxCopyAlertGB;
    ret.AuxCopyAlertDays = row.AuxCopyAlertDays;
    ret.flags = row.flags;
    ret.timeZoneType = row.timeZoneType;
    ret.timeZoneId = row.timeZoneId;
    ret.timeZone = row.timeZone;
    ret.SubclientExtensionTimeStamp = row.SubclientExtensionTimeStamp;
    ret.logSP = row.logSP;
    if (row.logSP != 0)
        ret.logSPName = row.logSPName;
    else
        ret.SPCountIsLogSPFor = row.SPCountIsLogSPFor;
}

// The incremental policy's name, or (for a policy without one, when asked) the
// policies that use this one as theirs, read on tran or, without one, outside
// any transaction. 0 or 2.
int linkIncrementalPolicy(ArchiveManagerHX& hx, const char* tag, GetAgroupInfoRet_t* ret, int policyId,
                          bool listFullSPs, DBtran* tran) {
    ret->fullSPs.clear();
    ArchGroup other(tran);
    if (!tran) other.setIsolationType(kIsolationNoTran);
    if (ret->incrSP != 0) {
        other.setWhere("id = %d", static_cast<int>(ret->incrSP));
        int rc = getOneRow(other, false, -1, 0);
        if (rc == DB_OK) {
            ret->incrSPName = other.getDataPtr()->name;
            return 0;
        }
        if (rc != DB_NO_DATA)
            hx.log().Debug(tag, "[%s]: Error retrieving id[%lu] from archGroup table: %s", tag,
                           static_cast<unsigned long>(ret->incrSP), other.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    ret->incrSPName.clear();
    if (!listFullSPs) return 0;
    other.setWhere("incrSP = %d", policyId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(other, &state, -1, 0)) == DB_OK)
        ret->fullSPs.push_back(static_cast<uint64_t>(static_cast<int64_t>(other.getDataPtr()->id)));
    if (rc == DB_NO_DATA) return 0;
    hx.log().Debug(tag, "[%s]: Error retrieving full SP list for archGroupId [%lu]: [%s]", tag,
                   static_cast<unsigned long>(policyId), other.getErrorStr(rc));
    return amhx::kStatusFailed;
}

// The media agent's operating system and NDMP ability: 0, or 2 after
// critical event 0x0D00000E.
int describeMediaAgent(ArchiveManagerHX& hx, int hostClientId, ZKSimSystemOS& systemOS, GetAgroupInfoRet_t* ret) {
    auto fail = [&](const char* format, int value) {
        hx.log().Debug(kTagInfo, format, value);
        hx.events().CriticalEvent(amhx::kEventPolicyReadFailed, 0, 0);
        return amhx::kStatusFailed;
    };
    std::unique_ptr<ZKClient> client(new ZKClient(static_cast<unsigned long>(hostClientId)));
    ClientProperties* properties = client->getClientProperties();
    if (!properties) {
        hx.log().Debug(kTagInfo, "Failed to construct ClientProperties object for ID [%ld]",
                       static_cast<long>(hostClientId));
        hx.events().CriticalEvent(amhx::kEventPolicyReadFailed, 0, 0);
        return amhx::kStatusFailed;
    }
    unsigned long releaseId = 0;
    if (int rc = client->getReleaseId(releaseId))
        return fail("Failed to determine the MA client release ID from AppMgr:[%d]", rc);
    bool ndmp = true;
    if (releaseId <= kReleaseAlwaysNDMP) {
        if (int rc = properties->getBoolValue(kNDMPRemoteServerProperty, ndmp))
            return fail("Failed to retrieve value of NDMPRemoteServerInstalled: [%d]", rc);
    }
    ret->isNDMPRemoteServerInstalled = ndmp ? 1 : 0;
    int osId = 0;
    if (int rc = client->getOperatingSystemId(osId)) return fail("Failed to retrieve OS ID from AppMgr: [%d]", rc);
    client.reset();
    if (systemOS.lookupSystemOS(static_cast<unsigned long>(osId))) ret->osId = static_cast<int64_t>(systemOS.getOSId());
    return 0;
}

// The stored media password is enciphered; an empty column means no password.
// The clear text goes only into the caller's record, never into a log.
int revealMediaPassword(EvDebug& log, const char* stored, unsigned long archGroupId, std::string& clear) {
    clear.clear();
    if (!stored || !*stored) return 0;
    if (ZKPassword::decrypt(stored, clear) == ZKPassword::kOk) return 0;
    clear.clear();
    log.Debug(kTagWithoutMM, "Failed to decipher the media password of storage policy [%lu]",
              archGroupId);
    return amhx::kStatusFailed;
}

// The policy's information row into the cursor; an id too wide for its
// column names no policy. 0, else failed after critical event 0x0D00000E.
int readInfoRow(ArchiveManagerHX& hx, ArchGroupInfo& info, std::optional<int> archGroupId, unsigned long policyId) {
    int state = 0;
    int rc = DB_NO_DATA;
    if (archGroupId) {
        info.setValues(*archGroupId);
        rc = getNextRow(info, &state, -1, 0);
    }
    if (rc == DB_OK) return 0;
    if (rc != DB_NO_DATA)
        hx.log().Debug(kTagInfo, "Error retrieving properties for storage policy %lu, error = %s", policyId,
                       info.getErrorStr(rc));
    hx.events().CriticalEvent(amhx::kEventPolicyReadFailed, 0, 0);
    return amhx::kStatusFailed;
}

// The media agent of the default data path, or none without a data path.
int describeHost(ArchiveManagerHX& hx, int hostClientId, ZKSimSystemOS& systemOS, unsigned long policyId,
                 GetAgroupInfoRet_t* ret) {
    ret->osId = 0;
    if (hostClientId != 0) return describeMediaAgent(hx, hostClientId, systemOS, ret);
    hx.log().Debug(kTagInfo, "Error retrieving host info. Probably no data path was defined for storage policy [%lu]",
                   policyId);
    ret->osId = 0;
    ret->isNDMPRemoteServerInstalled = 0;
    return 0;
}

// The ids of the policy's copies, and of those active. 0, else failed after
// critical event 0x0D00000E.
int listCopyIds(ArchiveManagerHX& hx, ArchGroupCopy& copies, int archGroupId, GetAgroupInfoRet_t* ret) {
    copies.setWhere("archGroupId = %d AND type <> %d", archGroupId, kTransitiveCopyType);
    int rc = copies.openCursor();
    if (rc != DB_OK) {
        hx.log().Debug(kTagInfo, "[%s]: Error opening cursor for agcTbl: %s", kTagInfo, copies.getErrorStr(rc));
        hx.events().CriticalEvent(amhx::kEventPolicyReadFailed, 0, 0);
        return amhx::kStatusFailed;
    }
    while ((rc = copies.fetchCursor(false)) == DB_OK) {
        const uint64_t id = static_cast<uint64_t>(static_cast<int64_t>(copies.getDataPtr()->id));
        ret->allCopies.push_back(id);
        if (copies.getDataPtr()->isActive != 0) ret->activeCopies.push_back(id);
    }
    copies.closeCursor();
    if (rc == DB_NO_DATA) return 0;
    hx.log().Debug(kTagInfo, "[%s]: Error fetching cursor for agcTbl: %s", kTagInfo, copies.getErrorStr(rc));
    hx.events().CriticalEvent(amhx::kEventPolicyReadFailed, 0, 0);
    return amhx::kStatusFailed;
}

// The policy row into the wrapper, read outside any transaction: 0, else
// failed (logged unless there is no such policy).
int readPolicyRow(ArchiveManagerHX& hx, ArchGroup& policy, uint64_t archGroupId) {
    policy.setIsolationType(kIsolationNoTran);
    policy.setWhere("id = %lld", amhx::idValue(archGroupId));
    const int rc = getOneRow(policy, false, -1, 0);
    if (rc == DB_OK) return 0;
    if (rc != DB_NO_DATA)
        hx.log().Debug(kTagWithoutMM, "[%s]: Error retrieving id[%lu] from archGroup table: %s", kTagWithoutMM,
                       static_cast<unsigned long>(archGroupId), policy.getErrorStr(rc));
    return amhx::kStatusFailed;
}

// The result's fields from the policy row.
void fillFromPolicyRow(GetAgroupInfoRet_t& ret, const ArchGroup_t& row) {
    ret.archGroupId = row.id;
    ret.defaultCopy = row.defaultCopy;
    ret.maxStreams = row.maxStreams;
    ret.archGroupName = row.name;
    ret.description = row.description ? row.description : "";
    ret.type = row.type;
    ret.incrSP = row.incrSP;
    ret.SIBlockSizeKB = row.SIBlockSizeKB;
    ret.AuxCopyAlertGB = row.AuxCopyAlertGB;
    ret.AuxCopyAlertDays = row.AuxCopyAlertDays;
    ret.flags = row.flags;
    ret.timeZoneType = row.TimeZoneType;
    ret.timeZone = row.TimeZone;
    ret.logSP = row.logSP;
}

// The name of the policy's log policy, empty without one: 0, else failed
// after the log line.
int nameLogPolicy(ArchiveManagerHX& hx, int logSP, GetAgroupInfoRet_t* ret) {
    if (logSP == 0) {
        ret->logSPName.clear();
        return 0;
    }
    ArchGroup logPolicy(nullptr);
    logPolicy.setIsolationType(kIsolationNoTran);
    logPolicy.setWhere("id = %d", logSP);
    const int rc = getOneRow(logPolicy, false, -1, 0);
    if (rc != DB_OK) {
        hx.log().Debug(kTagWithoutMM, "[%s]: Error retrieving id[%lu] from archGroup table: %s", kTagWithoutMM,
                       static_cast<unsigned long>(logSP), logPolicy.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    ret->logSPName = logPolicy.getDataPtr()->name;
    return 0;
}

// The stream count of the default copy: 0, else failed (logged unless there
// are no rows).
int countStreams(ArchiveManagerHX& hx, int defaultCopy, GetAgroupInfoRet_t* ret) {
    ArchStream streams(nullptr);
    streams.setWhere("archGroupCopyId = %d", defaultCopy);
    int rc = DB_OK;
    ret->numStreams = streams.getRowsInTable(&rc, true);
    if (rc == DB_OK) return 0;
    if (rc != DB_NO_DATA)
        hx.log().Debug(kTagWithoutMM, "[%s]: Error retrieving rows in archStream table for archGroupCopyId [%d]: [%s]",
                       kTagWithoutMM, defaultCopy, streams.getErrorStr(rc));
    return amhx::kStatusFailed;
}

}  // namespace

int ArchiveManagerHX::getArchGroupInfo(GetAgroupInfoArgs_t* args, GetAgroupInfoRet_t* ret) {
    const unsigned long policyId = static_cast<unsigned long>(args->archGroupId);
    ArchGroupCopy copies(args->tran);
    ArchGroupInfo info(args->tran);
    ZKSimSystemOS systemOS(m_event, kSystemOSLookup);
    systemOS.setFocus(ZKPI_Focus::getFocus());
    if (rejectPolicyId(*this, kTagInfo, args->archGroupId)) return 3;
    if (!args->tran) {
        copies.setIsolationType(kIsolationNoTran);
        info.setIsolationType(kIsolationNoTran);
    }
    const auto archGroupId = amhx::column32(args->archGroupId);
    if (int status = readInfoRow(*this, info, archGroupId, policyId)) return status;
    const ArchGroupInfo_t& row = *info.getDataPtr();
    fillFromInfoRow(*ret, row);
    const int hostClientId = row.hostClientId;
    info.closeCursor();

    if (linkIncrementalPolicy(*this, kTagInfo, ret, *archGroupId, true, args->tran) != 0)
        return amhx::kStatusFailed;
    if (int status = describeHost(*this, hostClientId, systemOS, policyId, ret)) return status;
    return listCopyIds(*this, copies, *archGroupId, ret);
}

int ArchiveManagerHX::getArchGroupInfoWithoutMM(GetAgroupInfoArgs_t* args, GetAgroupInfoRet_t* ret) {
    ArchGroup policy(nullptr);
    if (rejectPolicyId(*this, kTagWithoutMM, args->archGroupId)) return 3;
    if (int status = readPolicyRow(*this, policy, args->archGroupId)) return status;
    const ArchGroup_t& row = *policy.getDataPtr();
    fillFromPolicyRow(*ret, row);
    const auto policyId = static_cast<unsigned long>(row.id);
    if (int status = revealMediaPassword(log(), row.mediaPassword, policyId, ret->mediaPassword)) return status;

    if (linkIncrementalPolicy(*this, kTagWithoutMM, ret, row.id, false, nullptr) != 0) return amhx::kStatusFailed;
    if (int status = nameLogPolicy(*this, row.logSP, ret)) return status;
    if (int status = countStreams(*this, row.defaultCopy, ret)) return status;
    ret->fullSPs.clear();
    if (ret->incrSP != 0) return 0;
    return linkIncrementalPolicy(*this, kTagWithoutMM, ret, row.id, true, nullptr) != 0 ? amhx::kStatusFailed : 0;
}
