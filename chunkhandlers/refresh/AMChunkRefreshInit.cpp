// A media refresh job's set-up: a new attempt qualifies the media, adds the
// archive-file copies on them to the transitive copies and builds the work
// list; every attempt lends the active media to the transitive copies.
// Repopulation while the job runs moves the refreshed chunks first, then
// adds archive-file copies again and rebuilds the work list.
#include "Db/Proc/archMediaRefreshingMoveActiveMedia.h"
#include "Db/Proc/archMediaRefreshingQualifyMedia.h"
#include "chunkhandlers/refresh/AMChunkRefreshHandler.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

bool AMChunkRefreshHandler::initialize(int jobId, int initArg2, int initArg3, ZKOpType opType, bool newAttempt) {
    if (!AMChunkHandler::initialize(jobId, initArg2, initArg3, opType, true)) return false;
    std::list<int> copies = transitiveCopies();
    if (newAttempt) {
        if (initArg3 == 0 && !qualifyMediaForRefreshing(m_archGroupId, m_archCopyId)) return false;
        if (!populateToBeRefreshedArchFiles(copies, false)) return false;
        if (!setChunksToRefresh(copies, true, false)) return false;
    }
    if (!moveActiveMediaToTargetCopy(m_archGroupId, m_archCopyId)) return false;
    removeUnreservedReaders(jobId, nullptr);
    return true;
}

// A job on one copy qualifies the media of that copy's source: the map holds
// only its transitive copy.
bool AMChunkRefreshHandler::qualifyMediaForRefreshing(int archGroupId, int copyId) {
    const std::string tag = logTag("qualifyMediaForRefreshing");
    if (copyId != 0 && !m_copyInfoMap.empty()) copyId = m_copyInfoMap.begin()->second.srcCopyId;
    ArchMediaRefreshingQualifyMedia qualify(nullptr);
    qualify.setValues(archGroupId, copyId, 0LL);
    const int rc = getOneRow(qualify, false, -1, 0);
    if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) {
        getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "Qualify Media succeeded for archGroupId [%d] SrcCopyId [%d]",
                                    archGroupId, copyId);
        return true;
    }
    getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "Error for archGroupId [%d] copy [%d]: %s", archGroupId, copyId,
                                qualify.getErrorStr(rc));
    setDatabaseFailure();
    return false;
}

bool AMChunkRefreshHandler::moveActiveMediaToTargetCopy(int archGroupId, int copyId) {
    ArchMediaRefreshingMoveActiveMedia move(nullptr);
    move.setValues(archGroupId, copyId);
    const int rc = getOneRow(move, false, -1, 0);
    getDebugHandler()->DebugJob("moveActiveMediaToTargetCopy", m_jobId, "archGroupId [%d] targetCopyId [%d]: %s",
                                archGroupId, copyId, move.getErrorStr(rc));
    return rc == zk::db::DB_OK;
}

bool AMChunkRefreshHandler::repopulate(bool resetPartialChunks, bool newBackupJobsOnly) {
    const std::string tag = logTag("repopulate");
    std::list<int> copies = transitiveCopies();
    const char* failedStep = nullptr;
    if (!moveRefreshedChunks())
        failedStep = "moveRefreshedChunks did not return success";
    else if (!populateToBeRefreshedArchFiles(copies, true))
        failedStep = "populateToBeRepfreshedArchFiles did not return success";
    else if (!setChunksToRefresh(copies, resetPartialChunks, newBackupJobsOnly))
        failedStep = "setChunksToRefresh did not return success";
    if (!failedStep) return true;
    getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "%s", failedStep);
    setDatabaseFailure();
    return false;
}
