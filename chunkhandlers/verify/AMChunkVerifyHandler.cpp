/*
 * Sets up and copies a verification handler's state and names the copies its population works on.
 * The populate interval is taken from the settings when one can be read there, and otherwise keeps
 * the header's 45 minutes. Assignment goes field by field, so a field added to the class must be
 * added there too, or the assigned handler keeps its old value.
 */
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"

#include "catalog/access/MMConfigSetting.h"

AMChunkVerifyHandler::AMChunkVerifyHandler() {
    setClassName("AMChunkVerifyHandler");
    if (auto interval = readMMConfig(MMConfigSetting::AuxCopyChunkPopulateIntervalMins))
        m_populateIntervalMins = *interval;
}

AMChunkVerifyHandler::~AMChunkVerifyHandler() = default;

AMChunkVerifyHandler& AMChunkVerifyHandler::operator=(const AMChunkVerifyHandler& other) {
    if (this == &other) return *this;
    AMChunkHandler::operator=(other);
    m_preferredSourceMediaAgentId = other.m_preferredSourceMediaAgentId;
    m_copyInfoMap = other.m_copyInfoMap;
    m_jobStatus = other.m_jobStatus;
    m_verifySelection = other.m_verifySelection;
    m_sourceStoreId = other.m_sourceStoreId;
    m_ddbVerifyKind = other.m_ddbVerifyKind;
    m_ddbVerifyFlags = other.m_ddbVerifyFlags;
    m_incrementalDdb = other.m_incrementalDdb;
    m_allowBackup = other.m_allowBackup;
    m_defragSavingsPercent = other.m_defragSavingsPercent;
    m_oclFlags = other.m_oclFlags;
    m_skipNewBackups = other.m_skipNewBackups;
    m_batchingSelected = other.m_batchingSelected;
    m_lastPopulateTime = other.m_lastPopulateTime;
    m_populateIntervalMins = other.m_populateIntervalMins;
    m_verifyFromTime = other.m_verifyFromTime;
    m_verifyTillTime = other.m_verifyTillTime;
    m_mediaIdList = other.m_mediaIdList;
    return *this;
}

std::vector<int> AMChunkVerifyHandler::copyList() const {
    // With a store set, m_archCopyId is passed over and the copies come from the map in ascending
    // id order; an empty map gives an empty list.
    if (m_archCopyId > 0 && m_sourceStoreId == 0) return {m_archCopyId};
    std::vector<int> copies;
    for (const auto& entry : m_copyInfoMap) copies.push_back(entry.first);
    return copies;
}
