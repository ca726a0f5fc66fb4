// The media agent that serves the restore of one archive file copy to a
// destination client: completes the archive file and copy, refuses what the
// destination cannot restore, sends snapshot archive files to a proxy or to
// the catalogue's snapshot media agent, and otherwise takes the media agent
// that the media manager picks for the volume of the first chunk.
#include <array>
#include <optional>
#include <string>
#include <tuple>

#include "Db/Cursor/archChunkByAfileCopy.h"
#include "Db/Tbl/archFile.h"
#include "Db/Tbl/archFileCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/Times.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/GetLastAfileByAppRetHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/PolicyKeys.h"
#include "frame/records/Status.h"
#include "keys/wraps/EncryptionKeyRecords.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/Subclient.h"
#include "platform/clients/ZKClient.h"
#include "platform/clients/ZKSimOperatingSystem.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/JMAppMgr.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMHost.h"
#include "platform/mm/ZKMMDBVolInfo.h"
#include "platform/settings/ZKGlobalParam.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "service/mediaagents/RestoreSnapMediaAgent.h"

using amhx::columns32;
using amhx::kIsolationNoTran;
using amhx::mediaagents::kNoMediaAgentToUse;
using amhx::mediaagents::kSnapMediaAgentFound;
using amhx::mediaagents::kSnapMediaAgentNotEnabled;
using amhx::mediaagents::kSnapMediaAgentOffline;
using amhx::mediaagents::SnapMediaAgent;

namespace {
constexpr const char* kTag = "ArMgrHX::getRestoreMediaAgent()";
using archmgr::catalog::values::kLatestTime;
constexpr int kSnapshotFlag = 2;
constexpr unsigned long kReleaseWithNewKeys = 12;
constexpr long long kOldestEncKeyType = 1;
constexpr int kProxySnapEngine = 48;

constexpr int kStatusNoArchFile = 1;
constexpr int kStatusVolumeUnknown = 29;
constexpr int kStatusNoChunk = 30;
constexpr int kStatusEncrypted = 73;
constexpr int kStatusUnmigrated = 0x50000007;

constexpr int kEventNoChunk = 0x5000002E;
constexpr int kEventUnmigrated = 0x50000007;
constexpr int kEventEncrypted = 73;

// Why the media manager could not name the volume's media agent: the status,
// what the log says of that media agent, and whether the reply names it (a
// powered-off one is being powered on, so the caller may wait for it).
struct VolumeFailure {
    int mmCode;
    int status;
    const char* mediaAgentText;  // nullptr: nothing to say of it
    bool namesMediaAgent;
};
constexpr VolumeFailure kVolumeFailures[] = {
    {ZKMMDBVolInfo::kVolumeWithoutMediaAgent, kStatusVolumeUnknown, nullptr, false},
    {ZKMMDBVolInfo::kPoweredOff, ZKMMDBVolInfo::kPoweredOff,
     "Power Management enabled on the MediaAgent[%d] and it is currently down. Power on submitted to that "
     "MediaAgent.",
     true},
    {ZKMMDBVolInfo::kOffline, ZKMMDBVolInfo::kOffline, "MediaAgent[%d] is offline.", false},
};
constexpr VolumeFailure kOtherVolumeFailure = {0, 2, nullptr, false};

const VolumeFailure& volumeFailure(int mmCode) {
    for (const VolumeFailure& f : kVolumeFailures)
        if (f.mmCode == mmCode) return f;
    return kOtherVolumeFailure;
}

// Snapshot restores of engine 48 go through a proxy when the deployment asks
// for one or when the destination is not a Windows client.
bool useProxy(ArchiveManagerHX& hx, ZKClient& dest, std::string& proxyName, long long jobId) {
    bool proxy = false;
    int useProxyParam = -1;
    if (ZKGlobalParam::get("useProxyForApplicationRestore", useProxyParam) == 0 && useProxyParam == 1) {
        hx.log().DebugJob(kTag, jobId,
                          "useProxyForApplicationRestore is set, Using VSA proxy as mount MA for application restore.");
        proxy = true;
    }
    if (ZKGlobalParam::get("sProxyForApplicationRestore", proxyName) == 0 && !proxyName.empty()) {
        hx.log().DebugJob(kTag, jobId,
                          "sProxyForApplicationRestore is set, Using [%s] as mount MA for application restore.",
                          proxyName.c_str());
        proxy = true;
    }
    int osId = 0;
    dest.getOperatingSystemId(osId, nullptr);
    if (osId != 0) {
        bool isWindows = true;
        ZKSimOperatingSystem os;
        os.IsWindows(osId, isWindows);
        hx.log().DebugJob(kTag, jobId, "Client Operating System Id:%d type:[%s]", osId, isWindows ? "Windows" : "Unix");
        if (!isWindows) proxy = true;
    }
    return proxy;
}

// The attribute word of the chosen media agent's host record (0 when unreadable).
void fillHostAttribute(ArchiveManagerHX& hx, GetMediaGroupInfoRet_t* ret) {
    MMDebug mmDebug;
    MMHostDB hosts(mmDebug);
    MMHost_t host;
    if (hosts.getInfo(static_cast<unsigned long>(ret->mediaAgentId), host, nullptr) != 0)
        hx.log().debug("ArMgrHX::getRestoreMediaAgent(): Failed to get mediaAgent info for MAId[%lu]",
                       static_cast<unsigned long>(ret->mediaAgentId));
    ret->hostAttribute = static_cast<uint64_t>(host.attribute);
}

// The archive file, quadrel and copy ids of a restore as their 32-bit columns;
// empty when one is too wide for its column, and so names nothing.
using Ids = std::optional<std::array<int, 3>>;

// What one restore asks, with the archive file and copy filled in where the
// request left them to the catalogue.
struct Restore {
    ArchiveManagerHX& hx;
    EvEvent& events;
    GetRestoreMediaAgentArgs_t* args;
    ZKClient& dest;
    long long jobId;
    unsigned long destId = 0;
    unsigned long releaseId = 0;
};

// The destination client's id and release.
int readDestination(Restore& r) {
    if (r.dest.getClientId(r.destId) != 0) {
        r.hx.log().DebugJob(kTag, r.jobId, "Error retrieving client Id for client:%s ", r.args->destClientName.c_str());
        return amhx::kStatusFailed;
    }
    if (r.dest.getReleaseId(r.releaseId) != 0) {
        r.hx.log().DebugJob(kTag, r.jobId, "Error retrieving client releaseId for client:%s ",
                            r.args->destClientName.c_str());
        return amhx::kStatusFailed;
    }
    return 0;
}

// A subclient without an archive file named restores its newest archive file.
int completeArchFile(Restore& r) {
    GetRestoreMediaAgentArgs_t* args = r.args;
    if (args->appId == 0 || args->archFileId != 0) return 0;
    r.hx.log().DebugJob(kTag, r.jobId, "Fetch the latest AF for given appId[%lu] fileType[%lu]",
                        static_cast<unsigned long>(args->appId), static_cast<unsigned long>(args->fileType));
    ArchiveManagerHX inProcess(nullptr);
    GetLastAfileByAppArgsHX_t lastArgs;
    lastArgs.appId = args->appId;
    lastArgs.beforeTime = kLatestTime;
    lastArgs.fileType = args->fileType;
    GetLastAfileByAppRetHX_t last;
    const int rc = inProcess.getLastAfileByApp(&lastArgs, &last);
    if (rc != 0) {
        r.hx.log().DebugJob(kTag, r.jobId, "Failed to fetch the latest AF for appId[%lu] Err[%d]",
                            static_cast<unsigned long>(args->appId), rc);
        return rc;
    }
    if (last.archFileId == 0) {
        r.hx.log().DebugJob(kTag, r.jobId, "No archFile info found for appId[%lu]",
                            static_cast<unsigned long>(args->appId));
        return kStatusNoArchFile;
    }
    args->archFileId = static_cast<uint64_t>(last.archFileId);
    return 0;
}

// Without a copy named, the copy of the requested precedence.
int completeCopy(Restore& r) {
    GetRestoreMediaAgentArgs_t* args = r.args;
    if (args->archCopyId != 0) return 0;
    GetCopyIdByAfileCopyPrecArgs_t copyArgs;
    copyArgs.archFileId = args->archFileId;
    copyArgs.quadrelId = args->quadrelId;
    copyArgs.copyPrecedence = args->copyPrecedence;
    GetCopyIdByAfileCopyPrecRet_t copy;
    const int rc = r.hx.getCopyIdByAfileCopyPrec(&copyArgs, &copy);
    if (rc != 0) {
        r.hx.log().DebugJob(
            kTag, r.jobId, "Unable to fetch copyId for given copyPrecedence[%lu] AFId[%lu] quadrelId[%lu] Err[%d]",
            static_cast<unsigned long>(args->copyPrecedence), static_cast<unsigned long>(args->archFileId),
            static_cast<unsigned long>(args->quadrelId), rc);
        return amhx::kStatusNoCopyForPrecedence;
    }
    args->archCopyId = static_cast<uint64_t>(copy.copyId);
    return 0;
}

// How a snapshot media agent that is not found ends the restore: its status,
// line and event.
struct SnapRefusal {
    int status;
    const char* text;
    int eventId;
};
constexpr SnapRefusal kSnapRefusals[] = {
    {kSnapMediaAgentNotEnabled, "for appId[%d] destinationClientId[%lu]: MediaAgent[%s] is not enabled.",
     amhx::kEventMediaAgentNotEnabled},
    {kSnapMediaAgentOffline, "for appId[%d] destinationClientId[%lu]: MediaAgent[%s] is offline.",
     amhx::kEventMediaAgentOffline},
};

// The proxy or catalogue snapshot media agent of a snapshot archive file.
int chooseSnapMediaAgent(Restore& r, const ArchFile_t& afile, const std::array<int, 3>& ids, SnapMediaAgent& choice) {
    std::string proxyName;
    Subclient subclient(static_cast<unsigned long>(afile.appId));
    int engine = 0;
    if (subclient.getSnapEngine(engine) == 0 && engine == kProxySnapEngine &&
        useProxy(r.hx, r.dest, proxyName, r.jobId)) {
        if (!proxyName.empty()) {
            ZKClient proxyClient(proxyName);
            proxyClient.getClientId(choice.mediaAgentId);
            proxyClient.getNetworkHostname(choice.mediaAgentName, nullptr);
        }
        JMAppMgr appManager;
        if (choice.mediaAgentId == 0 &&
            !appManager.getProxyForVSAAppAware(r.args->jobId, static_cast<unsigned long>(afile.jobId),
                                               choice.mediaAgentId, choice.mediaAgentName))
            choice.status = kNoMediaAgentToUse;
        return 0;
    }
    std::string errorText;
    if (amhx::mediaagents::readSnapMediaAgent(r.args->jobId, afile.appId, static_cast<unsigned long>(ids[0]),
                                              static_cast<unsigned long>(ids[1]), static_cast<unsigned long>(ids[2]),
                                              r.destId, choice, errorText) != 0) {
        r.hx.log().DebugJob(kTag, r.jobId, "Error retrieving MediaAgent for snap.appId[%d] destinationClientId[%lu]. %s",
                            afile.appId, r.destId, errorText.c_str());
        r.events.MajorEvent(amhx::kEventRequestFailed, r.jobId, 0);
        return amhx::kStatusFailed;
    }
    return 0;
}

// A snapshot archive file is restored through its snapshot media agent: the
// reply, or the status that refuses the restore.
int restoreFromSnapshot(Restore& r, const ArchFile_t& afile, const std::array<int, 3>& ids,
                        GetMediaGroupInfoRet_t* ret) {
    SnapMediaAgent choice;
    if (chooseSnapMediaAgent(r, afile, ids, choice) != 0) return amhx::kStatusFailed;
    if (choice.status == kSnapMediaAgentFound) {
        ret->mediaAgentId = choice.mediaAgentId;
        ret->mediaAgentName = choice.mediaAgentName;
        ret->drivePoolId = 0;
        ret->drivePoolType = 0;
        ret->libraryId = 0;
        fillHostAttribute(r.hx, ret);
        return 0;
    }
    for (const SnapRefusal& refusal : kSnapRefusals) {
        if (choice.status != refusal.status) continue;
        r.hx.log().DebugJob(kTag, r.jobId, refusal.text, afile.appId, r.destId, choice.mediaAgentName.c_str());
        r.events.MajorEvent(refusal.eventId, r.jobId, 0);
        return refusal.status;
    }
    r.hx.log().DebugJob(kTag, r.jobId, "for appId[%d] destinationClientId[%lu]: No MediaAgent to use.", afile.appId,
                        r.destId);
    r.events.MajorEvent(amhx::kEventNoMediaAgent, r.jobId, 0);
    return kNoMediaAgentToUse;
}

// A destination of an older release cannot open keys newer than the oldest kind.
int refuseNewerKeys(Restore& r, const Ids& ids) {
    const unsigned long fileId = r.args->archFileId, quadrelId = r.args->quadrelId, copyId = r.args->archCopyId;
    ArchFileCopyKey_t key;
    if (ids) std::tie(key.archFileId, key.quadrelId, key.archCopyId) = std::tuple((*ids)[0], (*ids)[1], (*ids)[2]);
    ArchFileCopy_t afileCopy;
    if (!ids || r.hx.getProperties(key, afileCopy, nullptr) != 0) {
        r.hx.log().DebugJob(kTag, r.jobId, "archFileId[%lu] quadrelId[%lu] archCopyId[%lu] was not found", fileId,
                            quadrelId, copyId);
        return amhx::kStatusFailed;
    }
    if (afileCopy.encKeyType <= kOldestEncKeyType) return 0;
    r.hx.log().DebugJob(kTag, r.jobId,
                        "archFileId[%lu] quadrelId[%lu] archCopyId[%lu] is encrypted with keyType[%d]. "
                        "\t\t\t\t\t\tDestinationClient [%s] ReleaseId [%lu] is older than 7.0",
                        fileId, quadrelId, copyId, afileCopy.encKeyType, r.args->destClientName.c_str(), r.releaseId);
    r.events.MajorEvent(kEventEncrypted, r.jobId, 0);
    return kStatusEncrypted;
}

// A destination of a newer release restores a snapshot archive file through
// its snapshot media agent: that answer, or none for any other archive file.
std::optional<int> restoreSnapshotArchFile(Restore& r, const Ids& ids, GetMediaGroupInfoRet_t* ret) {
    ArchFileKey_t key;
    if (ids) std::tie(key.archFileId, key.quadrelId) = std::pair((*ids)[0], (*ids)[1]);
    ArchFile_t afile;
    if (!ids || r.hx.getProperties(key, afile, nullptr) != 0) {
        r.hx.log().DebugJob(kTag, r.jobId, "archFileId[%lu] quadrelId[%lu] was not found",
                            static_cast<unsigned long>(r.args->archFileId),
                            static_cast<unsigned long>(r.args->quadrelId));
        return amhx::kStatusFailed;
    }
    if ((afile.flags & kSnapshotFlag) == 0) return std::nullopt;
    return restoreFromSnapshot(r, afile, *ids, ret);
}

// What the destination's release settles before the first volume is read;
// none when the volume's media agent is to answer.
std::optional<int> settleByRelease(Restore& r, const Ids& ids, GetMediaGroupInfoRet_t* ret) {
    if (r.releaseId > kReleaseWithNewKeys) return restoreSnapshotArchFile(r, ids, ret);
    if (r.releaseId < kReleaseWithNewKeys)
        if (int rc = refuseNewerKeys(r, ids); rc != 0) return rc;
    return std::nullopt;
}

// The first chunk of the archive file copy: its volume, with the media group
// and stream in the reply.
int readFirstVolume(Restore& r, const Ids& ids, GetMediaGroupInfoRet_t* ret, int& volumeId) {
    const unsigned long fileId = r.args->archFileId, quadrelId = r.args->quadrelId, copyId = r.args->archCopyId;
    ArchChunkByAfileCopy chunk(nullptr);
    chunk.setIsolationType(kIsolationNoTran);
    int state = 0;
    int chunkRc = zk::db::DB_NO_DATA;
    if (ids) {
        chunk.setValues((*ids)[0], (*ids)[1], (*ids)[2], 0);
        chunkRc = getNextRow(chunk, &state, -1, 0);
    }
    if (chunkRc == zk::db::DB_NO_DATA) {
        r.hx.log().DebugJob(kTag, r.jobId, "No chunk for archFileId[%lu] quadrelId[%lu] archCopyId[%lu]", fileId,
                            quadrelId, copyId);
        r.events.MajorEvent(kEventNoChunk, r.jobId, 0);
        return kStatusNoChunk;
    }
    if (chunkRc != zk::db::DB_OK) {
        r.hx.log().DebugJob(kTag, r.jobId,
                            "Error retrieving chunk : archFileId [%lu] quadrelId [%lu] archCopyId [%lu]: %s ", fileId,
                            quadrelId, copyId, chunk.getErrorStr(chunkRc));
        r.events.MajorEvent(amhx::kEventRequestFailed, r.jobId, 0);
        return amhx::kStatusFailed;
    }
    ret->mediaGroupId = static_cast<uint64_t>(chunk.getDataPtr()->mediaGroupId);
    ret->streamNumber = static_cast<uint64_t>(chunk.getDataPtr()->streamNumber);
    volumeId = chunk.getDataPtr()->volumeId;
    r.hx.log().DebugJob(kTag, r.jobId, "The first volume id needed for archive file[%lu] is %d", fileId, volumeId);
    chunk.closeCursor();
    return 0;
}

// Data of the local deployment is restored only where the settings allow
// restores from data not yet migrated to another deployment.
int refuseUnmigratedData(Restore& r) {
    const unsigned long fileId = r.args->archFileId, quadrelId = r.args->quadrelId, copyId = r.args->archCopyId;
    if (fileId == 0 || quadrelId != kLocalDeployment) return 0;
    unsigned long allow = 1;
    ZKPlatformInfo settings;
    settings.getNumber("EventManager", "bAllowRestoreFromUnmigratedData", &allow);
    if (allow != 0) return 0;
    r.hx.log().DebugJob(kTag, r.jobId,
                        "WARNING: RESTORE CANNOT PROCESS UNLESS CURRENT DATA IS MIGRATED FROM OTHER QUADREL(THIS IS "
                        "FOR TEST PURPOSE ONLY). archFileId [%lu] quadrelId [%lu] archCopyId [%lu].",
                        fileId, quadrelId, copyId);
    r.hx.log().DebugJob(kTag, r.jobId,
                        "ADVICE: PLEASE MIGRATE CURRENT DATA TO A DIFFERENT QUADREL FIRST AND RESTORE FROM THERE.");
    r.hx.log().DebugJob(kTag, r.jobId,
                        "ADVICE: OR CREATE REGISTRY KEY \"bAllowRestoreFromUnmigratedData\" UNDER SECTION "
                        "EventManager WITH VALUE 1 TO PROCEED.");
    r.events.MajorEvent(kEventUnmigrated, r.jobId, 0);
    return kStatusUnmigrated;
}

// The media agent and drive pool that the media manager picks for the volume.
int restoreFromVolume(Restore& r, const std::array<int, 3>& ids, int volumeId, GetMediaGroupInfoRet_t* ret) {
    MMDebug mmDebug;
    ZKMMDBVolInfo volumes(mmDebug);
    ZKMMDBMediaAgentMedia_t media;
    if (volumes.getMediaAgentAndDrivePoolForVolume_AF(volumeId, static_cast<int>(r.destId), r.jobId, media, ids[0],
                                                      ids[1], 0, r.args->currentMediaAgents) != -1) {
        ret->mediaAgentName = media.mediaAgentName;
        ret->mediaAgentId = static_cast<uint64_t>(media.mediaAgentId);
        ret->drivePoolId = static_cast<uint64_t>(media.drivePoolId);
        ret->drivePoolType = static_cast<uint64_t>(media.drivePoolType);
        ret->libraryId = static_cast<uint64_t>(media.libraryId);
        fillHostAttribute(r.hx, ret);
        return 0;
    }
    const VolumeFailure& failure = volumeFailure(volumes.getErrorCode());
    if (failure.mediaAgentText) r.hx.log().DebugJob(kTag, r.jobId, failure.mediaAgentText, media.mediaAgentId);
    if (failure.namesMediaAgent) ret->mediaAgentId = static_cast<uint64_t>(media.mediaAgentId);
    char text[2048] = "";
    volumes.getLastError(text, sizeof(text));
    r.hx.log().DebugJob(kTag, r.jobId,
                        "Failed to get Media Agent Info for volume ID[%d] Destination client Id = [%lu] job [%lu]: %s",
                        volumeId, r.destId, static_cast<unsigned long>(r.args->jobId), text);
    return failure.status;
}

}  // namespace

int ArchiveManagerHX::getRestoreMediaAgent(GetRestoreMediaAgentArgs_t* args, GetMediaGroupInfoRet_t* ret) {
    ZKClient dest(args->destClientName);
    Restore r{*this, m_event, args, dest, static_cast<long long>(args->jobId)};
    if (int rc = readDestination(r); rc != 0) return rc;
    if (int rc = completeArchFile(r); rc != 0) return rc;
    if (int rc = completeCopy(r); rc != 0) return rc;
    const Ids ids = columns32(static_cast<unsigned long>(args->archFileId), static_cast<unsigned long>(args->quadrelId),
                              static_cast<unsigned long>(args->archCopyId));
    if (const std::optional<int> settled = settleByRelease(r, ids, ret)) return *settled;
    int volumeId = 0;
    if (int rc = readFirstVolume(r, ids, ret, volumeId); rc != 0) return rc;
    if (int rc = refuseUnmigratedData(r); rc != 0) return rc;
    processRecallForCloudData(args->jobId, args->archFileId, args->appId, args->archCopyId, args->quadrelId, volumeId);
    // Ids too wide for their columns found no first chunk, so they fit here.
    return restoreFromVolume(r, *ids, volumeId, ret);
}
