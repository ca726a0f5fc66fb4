#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"

AMChunkRecoverDDBHandler::AMChunkRecoverDDBHandler() { setClassName("AMChunkRecoverDDBHandler"); }

AMChunkRecoverDDBHandler::~AMChunkRecoverDDBHandler() = default;

AMChunkRecoverDDBHandler& AMChunkRecoverDDBHandler::operator=(const AMChunkRecoverDDBHandler& other) {
    if (this == &other) return *this;
    AMChunkHandler::operator=(other);
    m_copyInfoMap = other.m_copyInfoMap;
    m_isInitialized = other.m_isInitialized;
    m_jobStatus = other.m_jobStatus;
    m_sourceStoreId = other.m_sourceStoreId;
    return *this;
}

std::vector<int> AMChunkRecoverDDBHandler::mapCopies() const {
    std::vector<int> copies;
    for (const auto& entry : m_copyInfoMap) copies.push_back(entry.first);
    return copies;
}
