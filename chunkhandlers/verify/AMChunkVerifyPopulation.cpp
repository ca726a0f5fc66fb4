// Chunk population of a data-verification job: the chunks of each copy that
// the job verifies become work rows of archChunkToVerify2 (insert), grouped
// into segments of dynamic stream allocation (segment). Each procedure call
// runs under the population lock "setChunksToCopy", released right after the
// call; results are handled after it is released. Nothing is retried.
#include <memory>

#include "Db/Proc/archChunkToVerify2Insert.h"
#include "Db/Proc/archChunkToVerify2Segment.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/PopulationLock.h"
#include "chunkhandlers/base/PopulationSegment.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

using amhx::chunkhandlers::kPopulationLockName;
using amhx::chunkhandlers::takePopulationLock;

using amhx::chunkhandlers::kInserted;

}  // namespace

// Populates the copies in list order and stops at the first failure; nothing here undoes what
// earlier copies already inserted. The flag is cleared before the loop, so afterwards it speaks
// for this run alone. An empty list returns true with the flag still false.
bool AMChunkVerifyHandler::setChunksToVerify(const std::vector<int>& copyIds, bool isNewAttempt, bool pickNewBackups) {
    m_chunksInserted = false;
    for (int copyId : copyIds)
        if (!setChunksToVerifyByStream(copyId, 0, isNewAttempt, pickNewBackups)) return false;
    return true;
}

// Inserts, then segments. A failed insertion skips the segmentation, while an insertion that finds
// nothing counts as success, so the copy is still segmented.
bool AMChunkVerifyHandler::setChunksToVerifyByStream(int copyId, int stream, bool isNewAttempt, bool pickNewBackups) {
    const std::string tag = logTag("setChunksToVerifyByStream");
    if (insertChunksOfCopy(tag, copyId, stream, isNewAttempt, pickNewBackups) && segmentChunksOfCopy(tag, copyId))
        return true;
    // The failure is set here for both steps, a lock that could not be taken included;
    // insertChunksOfCopy itself only logs and returns false.
    setDatabaseFailure();
    return false;
}

bool AMChunkVerifyHandler::insertChunksOfCopy(const std::string& tag, int copyId, int stream, bool isNewAttempt,
                                              bool pickNewBackups) {
    EvDebug* log = getDebugHandler();
    ArchChunkToVerify2Insert insert(nullptr);
    insert.setQueryTimeout(getQueryTimeout());
    // Taken only once the statement is set up, to keep the locked stretch short. A null pointer
    // means the lock was not obtained, and then the procedure must not run.
    std::unique_ptr<MDLock> lock = takePopulationLock();
    if (!lock) {
        log->DebugJob(tag.c_str(), m_jobId, "Failed to take the lock [%s] to populate srcCopyId [%d]",
                      kPopulationLockName, copyId);
        return false;
    }
    log->DebugJobLvl(tag.c_str(), kDebugDetail, m_jobId,
                     "ArchChunkToVerify2Insert DEBUG: PARAMETERS: JobId [%d], srcCopyId [%d], srcStream[%d]", m_jobId,
                     copyId, stream);
    insert.setValues(m_jobId, copyId, m_verifySelection, isNewAttempt ? 1 : 0, m_skipNewBackups,
                     pickNewBackups ? 1 : 0);
    const int rc = getOneRow(insert, false, -1, 0);
    // Released before the result is looked at, so each return below leaves with the lock already
    // free. The answered row stays readable because it belongs to the statement object, not to the
    // lock.
    lock->unset();
    // An answer of 100 is success without a row: the row is not read and m_chunksInserted keeps
    // its value.
    if (rc == 100) return true;
    if (rc != 0) {
        log->DebugJob(tag.c_str(), m_jobId,
                      "ArchChunkToVerify2Insert: Failed for for srcCopyId [%d], srcStream[%d]: %s", copyId, stream,
                      insert.getErrorStr(rc));
        return false;
    }
    const ArchChunkToVerify2Insert_t& row = *insert.getDataPtr();
    // Two results must both be good: rc tells whether the call worked, retVal what the procedure
    // itself reports about the insertion.
    if (row.retVal != kInserted) {
        log->DebugJob(tag.c_str(), m_jobId, "ArchChunkToVerify2Insert: Error [%d] for srcCopyId [%d], srcStream[%d]",
                      row.retVal, copyId, stream);
        return false;
    }
    // Only ever raised here, never lowered, so that one copy with chunks is enough: copies that
    // insert 0, 12 and 0 chunks leave it true.
    if (row.nInsertedChunks > 0) m_chunksInserted = true;
    log->DebugJobLvl(tag.c_str(), kDebugDetail, m_jobId,
                     "ArchChunkToVerify2Insert: Succeeded for srcCopyId [%d], srcStream[%d]", copyId, stream);
    return true;
}

bool AMChunkVerifyHandler::segmentChunksOfCopy(const std::string& tag, int copyId) {
    // Format texts whose arguments are supplied by segmentCopy; the number, type and order of the
    // placeholders must stay as they are.
    static constexpr amhx::chunkhandlers::SegmentLines kLines{
        "Failed to take the lock [%s] to segment copy [%d]",
        "ArchChunkToVerify2Segment: Failed for copy [%d] minSegmentGB [%d]. Error [%d] = [%s]",
        "ArchChunkToVerify2Segment: Failed with an error [%d:%s] for copy [%d] minSegmentGB [%d] lastSegmentId [%d]",
        "Data Verification Job: Dynamic stream allocation is enabled for copy [%d] with minSegmentGB [%d] and "
        "lastSegmentId [%d]",
        "Data Verification Job: Dynamic stream allocation is disabled for copy [%d] and lastSegmentId [%d]"};
    ArchChunkToVerify2Segment segment(nullptr);
    segment.setQueryTimeout(getQueryTimeout());
    const auto copy = m_copyInfoMap.find(copyId);
    // A copy that is not in the map counts as having no dynamic stream allocation. The end test
    // must come first, since the flags are read through the iterator; find also avoids adding an
    // empty entry, as operator[] would.
    const bool dynamic = copy != m_copyInfoMap.end() && (copy->second.spFlags & kDynamicStreamAllocation) != 0;
    return amhx::chunkhandlers::segmentCopy(
        segment, {getDebugHandler(), tag, m_jobId, copyId, m_minSegmentGB, kDebugDetail, dynamic}, kLines);
}
