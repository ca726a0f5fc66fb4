// A media refresh job's population: the archive-file copies of the qualified
// media join each transitive copy (media skipped are reported to the
// operator), and the job's work list is filled from the source copy to the
// transitive copy through the auxiliary copy's insertion with the media
// refresh insert procedure.
#include "Db/Proc/archChunkToMediaRefreshInsert.h"
#include "Db/Proc/archMediaRefreshingAddArchFileCopy.h"
#include "chunkhandlers/base/SkippedMediaReport.h"
#include "chunkhandlers/refresh/AMChunkRefreshHandler.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

namespace {

// The status row of a transitive copy (retVal 0): its line by retCode, and
// whether it fails the population; other codes say nothing.
struct CopyState {
    int code;
    const char* line;  // transitive copy, source copy
    bool fails;
};
constexpr CopyState kCopyStates[] = {
    {0, "Transitive copy [%d] of copy [%d]: Found no media to refresh.", false},
    {2, "Transitive copy [%d] of copy [%d]: Skipped ALL media to refresh.", false},
    {1, "Error for transitive copy [%d] of copy [%d]: Failed to compute media dependency.", true},
    {4, "Error for transitive copy [%d] of copy [%d]: Failed to prune aged data.", true},
};

const CopyState* copyState(int code) {
    for (const CopyState& state : kCopyStates)
        if (state.code == code) return &state;
    return nullptr;
}

}  // namespace

bool AMChunkRefreshHandler::populateToBeRefreshedArchFiles(std::list<int>& copies, bool) {
    for (int copyId : copies)
        if (!addArchFileCopies(copyId, m_copyInfoMap[copyId].srcCopyId)) return false;
    return true;
}

// A database error while reading the rows fails the population like a
// failed status row: the copy's archive-file copies are not known to be added.
bool AMChunkRefreshHandler::addArchFileCopies(int transitiveCopyId, int srcCopyId) {
    const std::string tag = logTag("populateToBeRefreshedArchFiles");
    EvDebug* log = getDebugHandler();
    ArchMediaRefreshingAddArchFileCopy add(nullptr);
    add.setValues(srcCopyId, 0);
    const ArchMediaRefreshingAddArchFileCopy_t& row = *add.getDataPtr();
    SkippedMediaReport skipped;
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(add, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (row.retVal != 0) {
            log->DebugJob(tag.c_str(), m_jobId,
                          "Transitive copy [%d] of copy [%d]: Skipped Media [%s]. VolumeID [%d]. Reason [%d:%s]",
                          transitiveCopyId, srcCopyId, row.retString, row.retVal, row.retCode,
                          SkippedMediaReport::reasonText(row.retCode));
            skipped.add(row.retCode, row.retString);
            continue;
        }
        const CopyState* state = copyState(row.retCode);
        if (!state) continue;
        log->DebugJob(tag.c_str(), m_jobId, state->line, transitiveCopyId, srcCopyId);
        if (!state->fails) continue;
        add.closeCursor();
        setDatabaseFailure();
        return false;
    }
    if (rc != zk::db::DB_NO_DATA) {
        log->DebugJob(tag.c_str(), m_jobId, "%s", add.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    skipped.report(m_event, m_jobId, m_messageContainer);
    log->DebugJob(tag.c_str(), m_jobId, "Succeeded for source copy [%d]", srcCopyId);
    return true;
}

bool AMChunkRefreshHandler::setChunksToRefresh(std::list<int>& copies, bool resetPartialChunks,
                                               bool newBackupJobsOnly) {
    m_chunksInserted = false;
    if (m_archCopyId > 0) return setChunksToRefreshByStream(m_archCopyId, 0, 0, resetPartialChunks, newBackupJobsOnly);
    for (int copyId : copies)
        if (!setChunksToRefreshByStream(copyId, 0, 0, resetPartialChunks, newBackupJobsOnly)) return false;
    return true;
}

bool AMChunkRefreshHandler::setChunksToRefreshByStream(int destCopyId, int destStream, int srcStream,
                                                       bool resetPartialChunks, bool newBackupJobsOnly) {
    return setChunksOfCopyByStream<ArchChunkToMediaRefreshInsert>(logTag("setChunksToRefreshByStream"), destCopyId,
                                                                  destStream, srcStream, resetPartialChunks,
                                                                  newBackupJobsOnly);
}
