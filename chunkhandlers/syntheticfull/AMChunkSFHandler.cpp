/*
 * Sets up, assigns and lists the source copies of the synthetic-full handler, whose state is the
 * copy map, the initialized flag and the job status.
 */
#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"

AMChunkSFHandler::AMChunkSFHandler() { setClassName("AMChunkSFHandler"); }

AMChunkSFHandler::~AMChunkSFHandler() = default;

AMChunkSFHandler& AMChunkSFHandler::operator=(const AMChunkSFHandler& other) {
    if (this == &other) return *this;
    // The base part has to be assigned explicitly, and a field added to this class needs its own
    // line below.
    AMChunkHandler::operator=(other);
    m_copyInfoMap = other.m_copyInfoMap;
    m_isInitialized = other.m_isInitialized;
    m_jobStatus = other.m_jobStatus;
    return *this;
}

std::vector<int> AMChunkSFHandler::sourceCopies() const {
    std::vector<int> copies;
    for (const auto& entry : m_copyInfoMap) copies.push_back(entry.first);
    return copies;
}
