#include "catalog/values/CopyTypes.h"
#include "chunkhandlers/refresh/AMChunkRefreshHandler.h"

namespace {

// The work list is filled through the media refresh insert, which knows no
// media outside the library; the waiting streams are those of job type 25;
// the job neither picks the most recent fulls nor takes in new backup data.
const ReplicationProfile kMediaRefreshProfile{.insertName = "archChunkToMediaRefreshInsert",
                                              .parameterGap = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t",
                                              .knowsMediaOutside = false,
                                              .waitingStreamJobType = 25,
                                              .readsLatestFullOption = false,
                                              .picksNewBackupData = false};

using archmgr::catalog::values::kTransitiveCopyType;

}  // namespace

AMChunkRefreshHandler::AMChunkRefreshHandler() : AMChunkReplicateHandler(kMediaRefreshProfile) {
    setClassName("AMChunkRefreshHandler");
}

AMChunkRefreshHandler::~AMChunkRefreshHandler() = default;

AMChunkRefreshHandler& AMChunkRefreshHandler::operator=(const AMChunkRefreshHandler& other) {
    if (this == &other) return *this;
    AMChunkHandler::operator=(other);
    m_copyInfoMap = other.m_copyInfoMap;
    m_quadrelDataOrder = other.m_quadrelDataOrder;
    m_jobStatus = other.m_jobStatus;
    return *this;
}

std::list<int> AMChunkRefreshHandler::transitiveCopies() const {
    std::list<int> copies;
    for (const auto& [copyId, copy] : m_copyInfoMap)
        if (copy.copyType == kTransitiveCopyType) copies.push_back(copyId);
    return copies;
}
