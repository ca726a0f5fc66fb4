// Volume population of a dedup-database recovery job: after the
// full-reconstruction check, one insert lists the next batch of volumes of
// the job's copy as work rows of archChunkToRecoverDDB, and each copy's new
// rows are grouped into segments of dynamic stream allocation. Each procedure
// call runs under a named population lock, released right after the call;
// results are handled after it is released. Nothing is retried.
#include <memory>

#include "Db/Proc/archChunkToRecoverDDBInsert.h"
#include "Db/Proc/archChunkToRecoverDDBSegment.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/PopulationLock.h"
#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

using amhx::chunkhandlers::kPopulationLockName;
using amhx::chunkhandlers::takePopulationLock;

using amhx::chunkhandlers::kInserted;
// The stream of a population by copy (only logged).
constexpr int kEveryStream = 0;

}  // namespace

// The insert works on m_archCopyId alone, and copyIds only says which copies are segmented
// afterwards. With copyIds {7, 9} there is one insert, then a segment call for 7 and one for 9; if
// 7 fails, 9 is not tried, and nothing here undoes the insert. An empty list means the insert
// only.
bool AMChunkRecoverDDBHandler::setVolumesToRecoverDDB(const std::vector<int>& copyIds, bool isNewAttempt,
                                                      int populateOption) {
    const std::string tag = logTag("setVolumesToRecoverDDB");
    m_event.DebugJob(tag.c_str(), m_jobId, "archGroupCopyId [%d] srcSIDBStoreId [%d]", m_archCopyId,
                     m_sourceStoreId);
    // The check has to come first, since it may write the full-reconstruction flag to the job's
    // task before any volumes are listed. If it fails, the && skips the insert and the loop does
    // not start.
    bool populated = checkFullReconstruction() &&
                     insertVolumesOfCopy(tag, kRecoveryLockName, m_archCopyId, kEveryStream, isNewAttempt,
                                         populateOption, true);
    for (auto copy = copyIds.begin(); populated && copy != copyIds.end(); ++copy)
        populated = segmentVolumesOfCopy(tag, kRecoveryLockName, *copy);
    // The insert and segment helpers only log and return false, so the failure is set on the
    // handler here, once for whichever stage failed.
    if (!populated) setDatabaseFailure();
    return populated;
}

// Unlike setVolumesToRecoverDDB, this form makes no full-reconstruction check, runs under
// kPopulationLockName, and passes false for withBatches, so batches left over are not recorded. It
// segments the same copy it inserted for.
bool AMChunkRecoverDDBHandler::setVolumesToRecoverDDBByStream(int srcCopyId, int srcStream, bool isNewAttempt,
                                                              int populateOption) {
    const std::string tag = logTag("setVolumesToRecoverDDBByStream");
    if (insertVolumesOfCopy(tag, kPopulationLockName, srcCopyId, srcStream, isNewAttempt, populateOption, false) &&
        segmentVolumesOfCopy(tag, kPopulationLockName, srcCopyId))
        return true;
    setDatabaseFailure();
    return false;
}

// The stream appears in the log lines only and is not passed to the procedure, so two calls that
// differ just in stream bind the same values. The store id comes from m_sourceStoreId, which
// getJobParameters must have set before.
bool AMChunkRecoverDDBHandler::insertVolumesOfCopy(const std::string& tag, const char* lockName, int copyId,
                                                   int stream, bool isNewAttempt, int populateOption,
                                                   bool withBatches) {
    EvDebug* log = getDebugHandler();
    ArchChunkToRecoverDDBInsert insert(nullptr);
    insert.setQueryTimeout(getQueryTimeout());
    std::unique_ptr<MDLock> lock = takePopulationLock(lockName);
    if (!lock) {
        log->DebugJob(tag.c_str(), m_jobId, "Failed to take the lock [%s] to populate srcCopyId [%d]", lockName,
                      copyId);
        return false;
    }
    log->DebugJobLvl(tag.c_str(), kDebugDetail, m_jobId,
                     "ArchChunkToRecoverDDBInsert DEBUG: PARAMETERS: JobId [%d], srcCopyId [%d], srcStream[%d]",
                     m_jobId, copyId, stream);
    insert.setValues(m_jobId, copyId, m_sourceStoreId, isNewAttempt ? 1 : 0, populateOption);
    const int rc = getOneRow(insert, false, -1, 0);
    // The lock is released before rc is examined, so no return below can leave it held. The row is
    // read from the procedure object afterwards.
    lock->unset();
    if (rc != 0) {
        log->DebugJob(tag.c_str(), m_jobId,
                      "ArchChunkToRecoverDDBInsert: Failed for for srcCopyId [%d], srcStream[%d]: %s", copyId, stream,
                      insert.getErrorStr(rc));
        return false;
    }
    const ArchChunkToRecoverDDBInsert_t& row = *insert.getDataPtr();
    // Success needs both checks: rc tells whether the call itself worked, and retVal is the
    // procedure's own verdict. An rc of 0 with any retVal other than kInserted is still a failure.
    if (row.retVal != kInserted) {
        log->DebugJob(tag.c_str(), m_jobId,
                      "ArchChunkToRecoverDDBInsert: Error [%d] for srcCopyId [%d], srcStream[%d]", row.retVal,
                      copyId, stream);
        return false;
    }
    // This stays true even if segmenting the copy fails later.
    m_chunksInserted = true;
    log->DebugJob(tag.c_str(), m_jobId, "ArchChunkToRecoverDDBInsert: Succeeded for srcCopyId [%d], srcStream[%d]",
                  copyId, stream);
    if (withBatches && row.hasMoreBatchesToRun >= 1) {
        log->DebugJob(tag.c_str(), m_jobId, "There are more batches to run for src copy [%d] store id [%d].", copyId,
                      m_sourceStoreId);
        recordMoreBatches(copyId);
    }
    return true;
}

// The arguments gathered here match what initializeFromPopulator reads back: the job id and the
// list of copies, which it hands to setVolumesToRecoverDDB for segmenting. Each call appends its
// copy without looking for a duplicate.
void AMChunkRecoverDDBHandler::recordMoreBatches(int copyId) {
    m_populatorArgs.set(RuderAdurare::SprellCopyPopulatorArgs::kJobId, m_jobId);
    m_populatorArgs.destCopies(true)->push_back(copyId);
    m_moreBatchesToPopulate = true;
}

// Three outcomes count as success: no row, a row whose last segment id is below 1, and a row with
// segments. A missing lock, a failed call or a nonzero o_error returns false, and the caller sets
// the database failure.
bool AMChunkRecoverDDBHandler::segmentVolumesOfCopy(const std::string& tag, const char* lockName, int copyId) {
    EvDebug* log = getDebugHandler();
    ArchChunkToRecoverDDBSegment segment(nullptr);
    segment.setQueryTimeout(getQueryTimeout());
    std::unique_ptr<MDLock> lock = takePopulationLock(lockName);
    if (!lock) {
        log->DebugJob(tag.c_str(), m_jobId, "Failed to take the lock [%s] to segment copy [%d]", lockName, copyId);
        return false;
    }
    segment.setValues(m_jobId, copyId, m_minSegmentGB);
    const int rc = getOneRow(segment, false, -1, 0);
    lock->unset();
    // This test must stay ahead of the next one, which would otherwise turn a call that returned
    // no row into a failure.
    if (rc == 100) return true;
    if (rc != 0) {
        log->DebugJob(tag.c_str(), m_jobId,
                      "ArchChunkToRecoverDDBSegment: Failed for copy [%d] minSegmentGB [%d]. Error [%d] = [%s]",
                      copyId, m_minSegmentGB, rc, segment.getErrorStr(rc));
        return false;
    }
    const ArchChunkToRecoverDDBSegment_t& row = *segment.getDataPtr();
    if (row.o_error != 0) {
        log->DebugJob(tag.c_str(), m_jobId,
                      "ArchChunkToRecoverDDBSegment: Failed with an error [%d:%s] for copy [%d] minSegmentGB [%d] "
                      "lastSegmentId [%d]",
                      row.o_error, row.o_errorString, copyId, m_minSegmentGB, row.o_lastSegmentId);
        return false;
    }
    // A last segment id of 0 ends here without a log line, while 3 goes on to the lines below.
    if (row.o_lastSegmentId < 1) return true;
    // The flag chooses only the wording of the log line. The segment call has already run with
    // m_minSegmentGB, whether or not the copy has dynamic stream allocation.
    if (m_copyInfoMap[copyId].spFlags & kDynamicStreamAllocation)
        log->DebugJobLvl(tag.c_str(), kDebugDetail, m_jobId,
                         "DDB Recovery Job: Dynamic stream allocation is enabled for copy [%d] with minSegmentGB [%d] "
                         "and lastSegmentId [%d]",
                         copyId, m_minSegmentGB, row.o_lastSegmentId);
    else
        log->DebugJobLvl(tag.c_str(), kDebugDetail, m_jobId,
                         "DDB Recovery Job: Dynamic stream allocation is disabled for copy [%d] and lastSegmentId [%d]",
                         copyId, row.o_lastSegmentId);
    return true;
}
