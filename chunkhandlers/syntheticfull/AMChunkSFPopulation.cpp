// Chunk population of a synthetic-full job: the archive files that the job
// reads from each source copy become work rows for its destination copy
// (insert), grouped into segments of dynamic stream allocation (segment).
// Each procedure call runs under the population lock "setChunksToCopy",
// released right after the call; nothing is retried, and the procedures run
// without a query time-out.
#include <memory>

#include "Db/Proc/archChunkToSFInsert.h"
#include "Db/Proc/archChunkToSFSegment.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/PopulationLock.h"
#include "chunkhandlers/base/PopulationSegment.h"
#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

using amhx::chunkhandlers::kPopulationLockName;
using amhx::chunkhandlers::takePopulationLock;

using amhx::chunkhandlers::kInserted;

}  // namespace

// Every source copy is paired with the same destination, m_archCopyId. An empty list succeeds
// without a procedure call, and copies populated before a failure are not undone here.
bool AMChunkSFHandler::setChunksToSF(const std::vector<int>& srcCopyIds, bool isNewAttempt) {
    for (int srcCopyId : srcCopyIds)
        if (!setChunksToSFByStream(m_archCopyId, srcCopyId, isNewAttempt)) return false;
    return true;
}

bool AMChunkSFHandler::setChunksToSFByStream(int destCopyId, int srcCopyId, bool isNewAttempt) {
    const std::string tag = logTag("setChunksToSFByStream");
    // Segmenting runs only after the insert step returned true, which includes an insert that
    // found no data or whose status update will be retried.
    if (insertChunksOfCopy(tag, destCopyId, srcCopyId, isNewAttempt) && segmentChunksOfCopy(tag, srcCopyId))
        return true;
    // Reached by a failure of either step, so a population lock that could not be taken for the
    // insert is also flagged as a database failure.
    setDatabaseFailure();
    return false;
}

bool AMChunkSFHandler::insertChunksOfCopy(const std::string& tag, int destCopyId, int srcCopyId, bool isNewAttempt) {
    EvDebug* log = getDebugHandler();
    ArchChunkToSFInsert insert(nullptr);
    std::unique_ptr<MDLock> lock = takePopulationLock();
    if (!lock) {
        log->DebugJob(tag.c_str(), m_jobId, "Failed to take the lock [%s] to populate srcCopyId [%d]",
                      kPopulationLockName, srcCopyId);
        return false;
    }
    log->DebugJobLvl(tag.c_str(), kDebugNotable, m_jobId,
                     "ArchChunkToSFInsert DEBUG: PARAMETERS: JobId [%d] isNewAttempt[%d]", m_jobId,
                     isNewAttempt ? 1 : 0);
    insert.setValues(m_jobId, destCopyId, srcCopyId, isNewAttempt ? 1 : 0);
    const int rc = getOneRow(insert, false, -1, 0);
    // The result stays readable after the release because the row belongs to insert, not to the
    // lock.
    lock->unset();
    // No row counts as success. This test must precede the next one, which would otherwise treat
    // it as an error.
    if (rc == zk::db::DB_NO_DATA) return true;
    if (rc != zk::db::DB_OK) {
        log->DebugJob(tag.c_str(), m_jobId, "ArchChunkToSFInsert: Failed for destCopyId [%d] srcCopyId [%d]: %s",
                      destCopyId, srcCopyId, insert.getErrorStr(rc));
        return false;
    }
    // The row is read only once rc is DB_OK. From here retVal decides: kInserted succeeds,
    // kStatusUpdateRetried (132) succeeds with a message, and any other value fails.
    const ArchChunkToSFInsert_t& row = *insert.getDataPtr();
    if (row.retVal == kInserted) {
        log->DebugJobLvl(tag.c_str(), kDebugNotable, m_jobId,
                         "ArchChunkToSFInsert: Succeeded for destCopyId [%d] srcCopyId [%d]", destCopyId, srcCopyId);
        return true;
    }
    if (row.retVal != kStatusUpdateRetried) {
        log->DebugJob(tag.c_str(), m_jobId, "ArchChunkToSFInsert: Error [%d] numOfSkippedAF [%d] ", row.retVal,
                      row.nSkippedAFs);
        return false;
    }
    // Picks the name field through a member pointer. It uses find because operator[] would add an
    // empty entry for an unknown id, and sourceCopies would then list that id as a copy to
    // populate. An id not in the map gives an empty name.
    const auto name = [this](int copyId, std::string PolicyCopyInfo::*field) {
        const auto copy = m_copyInfoMap.find(copyId);
        return copy != m_copyInfoMap.end() ? copy->second.*field : std::string();
    };
    log->DebugJob(tag.c_str(), m_jobId,
                  "Data to Storage Policy [^1%s] Copy [^2%s] may not be copied as chunk replicate status update "
                  "failed, will be retried soon",
                  name(destCopyId, &PolicyCopyInfo::policyName).c_str(),
                  name(srcCopyId, &PolicyCopyInfo::copyName).c_str());
    // The step still returns true, so segmenting goes on and the remaining copies are populated;
    // the condition shows only in the log and in this message id.
    m_messageContainer.SetMessageID(kStatusUpdateRetriedMessage, true);
    return true;
}

// Looks up whether the copy uses dynamic stream allocation and leaves the lock, call and logging
// to segmentCopy. The texts fill SegmentLines by position, so their order and placeholders must be
// kept.
bool AMChunkSFHandler::segmentChunksOfCopy(const std::string& tag, int srcCopyId) {
    static constexpr amhx::chunkhandlers::SegmentLines kLines{
        "Failed to take the lock [%s] to segment srcCopyId [%d]",
        "ArchChunkToSFSegment: Failed for srcCopyId [%d] minSegmentGB [%d]. Error [%d] = [%s]",
        "ArchChunkToSFSegment: Failed with an error [%d:%s] for srcCopyId [%d] minSegmentGB [%d] lastSegmentId [%d]",
        "Aux Copy Job: Dynamic stream allocation is enabled for copy [%d] with minSegmentGB [%d] and lastSegmentId "
        "[%d]",
        "Aux Copy Job: Dynamic stream allocation is disabled for copy [%d] and lastSegmentId [%d]"};
    ArchChunkToSFSegment segment(nullptr);
    const auto copy = m_copyInfoMap.find(srcCopyId);
    // The end check comes first so that a missing entry is never dereferenced; such a copy counts
    // as not dynamic. The mask tests one flag, whatever other bits spFlags holds.
    const bool dynamic = copy != m_copyInfoMap.end() && (copy->second.spFlags & kDynamicStreamAllocation) != 0;
    return amhx::chunkhandlers::segmentCopy(
        segment, {getDebugHandler(), tag, m_jobId, srcCopyId, m_minSegmentGB, kDebugAlways, dynamic}, kLines);
}
