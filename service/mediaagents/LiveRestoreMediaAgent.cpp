// The restore chooser with a flag word: flag bit 1 asks for the media agent of
// a block-level live restore, which the catalogue alone names.
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/PolicyKeys.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "service/mediaagents/RestoreSnapMediaAgent.h"

using namespace amhx::mediaagents;
using amhx::columns32;

namespace {
constexpr unsigned long kBlockLevelLiveRestore = 1;
}  // namespace

// Flags of 0 go straight to the overload without flags. For other values the steps run from cheap
// checks to the catalogue's choice: destination client, archive file row, flag bit, then
// readSnapMediaAgent, whose status picks the return value. Only the found case writes to ret, so
// after any failure on the flagged path the caller's record is as it was.
int ArchiveManagerHX::getRestoreMediaAgent(GetRestoreMediaAgentArgs_t* args, GetMediaGroupInfoRet_t* ret,
                                           unsigned long flags) {
    if (flags == 0) return getRestoreMediaAgent(args, ret);
    const long long jobId = static_cast<long long>(args->jobId);
    ZKClient dest(args->destClientName);
    unsigned long destId = 0, releaseId = 0;
    if (dest.getClientId(destId) != 0) {
        log().debug("ArMgrHX::getRestoreMediaAgent(): Error retrieving client Id for client:%s ",
                    args->destClientName.c_str());
        return amhx::kStatusFailed;
    }
    if (dest.getReleaseId(releaseId) != 0) {
        log().debug("ArMgrHX::getRestoreMediaAgent(): Error retrieving client releaseId for client:%s ",
                    args->destClientName.c_str());
        return amhx::kStatusFailed;
    }
    ArchFileKey_t key;
    const auto ids = columns32(args->archFileId, args->quadrelId);
    // The key is filled only when both ids fit their columns. Otherwise ids is empty and the test
    // below stops before getProperties, so a too-wide id ends as "not found" instead of being cut
    // down to some other file's id.
    if (ids) std::tie(key.archFileId, key.quadrelId) = std::pair((*ids)[0], (*ids)[1]);
    ArchFile_t afile;
    if (!ids || getProperties(key, afile, nullptr) != 0) {
        log().debug("ArMgrHX::getRestoreMediaAgent(): archFileId [%lu] quadrelId [%lu] was not found",
                    static_cast<unsigned long>(args->archFileId), static_cast<unsigned long>(args->quadrelId));
        return amhx::kStatusFailed;
    }
    // Flags are nonzero here, but bit 1 may still be missing: 2 & 1 is 0 and is refused, 3 & 1 is
    // 1 and goes on. The refusal raises a major event for the job, while the failed look-ups above
    // only write to the log.
    if (!(flags & kBlockLevelLiveRestore)) {
        log().debug("ArMgrHX::getRestoreMediaAgent(): Invalid input flags archFileId [%lu] quadrelId [%lu] flags[%lu]",
                    static_cast<unsigned long>(args->archFileId), static_cast<unsigned long>(args->quadrelId), flags);
        m_event.MajorEvent(amhx::kEventRequestFailed, jobId, 0);
        return amhx::kStatusFailed;
    }
    log().debug("ArMgrHX::getRestoreMediaAgent(), Running BLOCK LEVEL LIVE RESTORE!");
    SnapMediaAgent choice;
    std::string errorText;
    // Two results come back: the return value tells whether the read itself worked, and
    // choice.status tells what it found. The status may be looked at only after a return value of
    // 0.
    if (readSnapMediaAgent(args->jobId, afile.appId, args->archFileId, args->quadrelId, args->archCopyId, destId,
                           choice, errorText) != 0) {
        log().debug(
            "ArMgrHX::getRestoreMediaAgent(): Error retrieving MediaAgent for snap. appId [%d] "
            "destinationClientId [%lu]. %s",
            afile.appId, destId, errorText.c_str());
        m_event.MajorEvent(amhx::kEventRequestFailed, jobId, 0);
        return amhx::kStatusFailed;
    }
    switch (choice.status) {
        case kSnapMediaAgentFound:
            ret->mediaAgentId = choice.mediaAgentId;
            ret->mediaAgentName = choice.mediaAgentName;
            // The choice carries just an id and a name, so pool and library are set to 0 in case
            // the caller's record still holds older values.
            ret->drivePoolId = 0;
            ret->drivePoolType = 0;
            ret->libraryId = 0;
            return 0;
        case kSnapMediaAgentOffline:
            log().debug(
                "ArMgrHX::getRestoreMediaAgent() for appId [%d] destinationClientId [%lu]: MediaAgent [%s] is "
                "offline.",
                afile.appId, destId, choice.mediaAgentName.c_str());
            m_event.MajorEvent(amhx::kEventMediaAgentOffline, jobId, 0);
            // The status itself is returned, so the caller can tell an offline agent from one that
            // is not enabled.
            return kSnapMediaAgentOffline;
        case kSnapMediaAgentNotEnabled:
            log().debug(
                "ArMgrHX::getRestoreMediaAgent() for appId [%d] destinationClientId [%lu]: MediaAgent [%s] is "
                "not enabled.",
                afile.appId, destId, choice.mediaAgentName.c_str());
            m_event.MajorEvent(amhx::kEventMediaAgentNotEnabled, jobId, 0);
            return kSnapMediaAgentNotEnabled;
        // Any status not named above ends here as having no media agent.
        default:
            log().debug(
                "ArMgrHX::getRestoreMediaAgent() for appId [%d] destinationClientId [%lu]: No MediaAgent to "
                "use.",
                afile.appId, destId);
            m_event.MajorEvent(amhx::kEventNoMediaAgent, jobId, 0);
            return kNoMediaAgentToUse;
    }
}
