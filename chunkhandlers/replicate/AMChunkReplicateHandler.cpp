/*
 * Builds the auxiliary-copy handler and copies its state between handlers. Construction ties the
 * handler to a profile and lets settings that are present override the header's defaults;
 * assignment then carries over job state and those settings, but not the profile.
 */
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"

#include "catalog/access/MMConfigSetting.h"
#include "platform/seams/Seams.h"

namespace {

const ReplicationProfile kAuxCopyProfile{.insertName = "ArchChunkToReplicateInsert",
                                         .parameterGap = "\t\t",
                                         .knowsMediaOutside = true,
                                         .waitingStreamJobType = 37,
                                         .readsLatestFullOption = true,
                                         .picksNewBackupData = true};

}  // namespace

AMChunkReplicateHandler::AMChunkReplicateHandler() : AMChunkReplicateHandler(kAuxCopyProfile) {}

// Only the profile's address is kept, so the profile must outlive the handler; kAuxCopyProfile
// does, having static storage.
AMChunkReplicateHandler::AMChunkReplicateHandler(const ReplicationProfile& profile) : m_profile(&profile) {
    setClassName("AMChunkReplicateHandler");
    // An absent setting leaves the member's default; a present one turns the option on only above
    // zero.
    if (auto byFileOrder = readMMConfig(MMConfigSetting::AuxCopyByArchiveFileOrder))
        m_byArchiveFileOrder = *byFileOrder > 0;
    // The time is noted whenever the setting exists, even when it is 0 and the option stays off;
    // without the setting it stays 0.
    if (auto pickNew = readMMConfig(MMConfigSetting::AuxCopyPickNewBackupData)) {
        m_pickNewBackupData = *pickNew > 0;
        m_lastPopulateTime = zk::seams::nowSeconds();
    }
    if (auto interval = readMMConfig(MMConfigSetting::AuxCopyChunkPopulateIntervalMins))
        m_populateIntervalMins = *interval;
}

AMChunkReplicateHandler::~AMChunkReplicateHandler() = default;

// Fields are copied by hand, so a new member not added here silently keeps the target's old value.
AMChunkReplicateHandler& AMChunkReplicateHandler::operator=(const AMChunkReplicateHandler& other) {
    if (this == &other) return *this;
    AMChunkHandler::operator=(other);
    m_preferredSourceMediaAgentId = other.m_preferredSourceMediaAgentId;
    m_pickLatestFullJobs = other.m_pickLatestFullJobs;
    m_startNewMedia = other.m_startNewMedia;
    m_waitForAllCopyResources = other.m_waitForAllCopyResources;
    m_quadrelDataOrder = other.m_quadrelDataOrder;
    m_byArchiveFileOrder = other.m_byArchiveFileOrder;
    m_copyInfoMap = other.m_copyInfoMap;
    m_isInitialized = other.m_isInitialized;
    m_jobStatus = other.m_jobStatus;
    m_pickNewBackupData = other.m_pickNewBackupData;
    m_lastPopulateTime = other.m_lastPopulateTime;
    m_populateIntervalMins = other.m_populateIntervalMins;
    m_copyPicksNewBackupData = other.m_copyPicksNewBackupData;
    m_copyNeedsRepopulate = other.m_copyNeedsRepopulate;
    return *this;
}
