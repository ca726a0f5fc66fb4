// Chunk population: the archive files that selection recorded for each
// destination copy become work rows of ArchChunkToReplicate (insert), grouped
// into segments of dynamic stream allocation (segment). Each procedure call
// runs under the named lock "setChunksToCopy", which serialises population
// across every job and process; the lock is released between the two calls
// of a copy, and results are handled after it is released. A media refresh
// job fills the same work list through its own insert procedure, named in the
// lines by the handler's profile.
#include <memory>
#include <string>

#include "Db/Proc/archChunkToMediaRefreshInsert.h"
#include "Db/Proc/archChunkToReplicateInsert.h"
#include "Db/Proc/archChunkToReplicateSegment.h"
#include "catalog/values/PolicyFlags.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "chunkhandlers/base/PopulationLock.h"
#include "chunkhandlers/base/PopulationSegment.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "frame/records/EventIds.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

using amhx::chunkhandlers::kPopulationLockName;
using amhx::chunkhandlers::takePopulationLock;

using amhx::chunkhandlers::kInserted;
using archmgr::catalog::values::kDynamicStreamAllocation;

// What a warning line of the insert takes: destination copy, destination
// stream and skipped files; or the copy's policy and copy names.
enum class LineArguments { SkippedFiles, PolicyAndCopy };

// The last row of kInsertWarnings spells out the same 235. The two must stay equal, or the profile
// check in insertWarning no longer covers that row.
constexpr int kMediaOutsideLibrary = 235;

// A result code of the insert that informs and lets the copy go on.
struct InsertWarning {
    // Must be unique in the table, because insertWarning stops at the first match.
    int retVal;
    bool onlyWithSkippedFiles;  // a skipped count below 1 means nothing to say
    const char* line;  // after the insert's name and ": " when it names skipped files
    LineArguments arguments;
    int reason;           // pending reason, 0 none
    int event;            // critical event, 0 none
    bool eventWithNames;  // the event carries the policy and copy names
};

// Each line is used as a format string, so its placeholders must fit its LineArguments:
// SkippedFiles supplies three integers, PolicyAndCopy two strings. The other columns are
// independent of that choice. Code 55 sets a pending reason and raises an event, 126 raises only
// an event, 235 is only logged, and 185 logs the skipped count while its event carries the names.
constexpr InsertWarning kInsertWarnings[] = {
    {55, true,
     "Some backup jobs will not be copied. For a dedupe copy, encryption which requires "
     "passphrase for restore is not supported. destCopyId [%d] destStream [%d] numOfSkippedAF [%d]",
     LineArguments::SkippedFiles, 0x50000047, 0x50000047, false},
    {65, true,
     "Some backup jobs will not be copied. Auxiliary Copy can not write Multiplexed Data "
     "on to a dedupe copy as this operation is not supported. destCopyId [%d] destStream [%d] numOfSkippedAF [%d]",
     LineArguments::SkippedFiles, 0x50000051, 0x50000051, false},
    {104, true,
     "Some encrypted archive files will not be fully copied because source data are "
     "encrypted with different keys. Please enable Re-encryption. destCopyId [%d] destStream [%d] numOfSkippedAF "
     "[%d]",
     LineArguments::SkippedFiles, 0x50000078, 0x50000078, false},
    {126, false,
     "Data to Storage Policy [%s] Copy [%s] may not be copied now as destination Media Agent(s) has not closed the "
     "streams allocated, will be retried soon",
     LineArguments::PolicyAndCopy, 0, 0x50000094, true},
    {132, false,
     "Data to Storage Policy [%s] Copy [%s] may not be copied as chunk replicate status update failed, will be "
     "retried soon",
     LineArguments::PolicyAndCopy, 0, 0x50000099, true},
    {133, false,
     "Data to Storage Policy [%s] Copy [%s] may not be copied as source or destination copy is not dedupe copy.",
     LineArguments::PolicyAndCopy, 0, 0x5000009A, true},
    {185, true,
     "Some backup jobs will not be copied. Please check all array controllers are "
     "configured and onlinedestCopyId [%d] destStream [%d] numOfSkippedAF [%d]",
     LineArguments::SkippedFiles, 0, 0x500000AC, true},
    {235, false,
     "Some Data to Storage Policy [%s] Copy [%s] may not be copied as some media are outside the Library, Chunks on "
     "this media skipped for Auxiliary Copy.",
     LineArguments::PolicyAndCopy, 0, 0, false},
};

// A null result means the code is an error, and reportInsertResult then fails the copy. Code 235
// is thus a warning for a profile with knowsMediaOutside set and an error for one without it.
const InsertWarning* insertWarning(const ReplicationProfile& profile, int retVal) {
    if (retVal == kMediaOutsideLibrary && !profile.knowsMediaOutside) return nullptr;
    for (const InsertWarning& warning : kInsertWarnings)
        if (warning.retVal == retVal) return &warning;
    return nullptr;
}

// A line of the insert: its name, ": " and the rest.
std::string insertLine(const ReplicationProfile& profile, const char* rest) {
    // Callers use the result as a format string, so insertName must not contain a percent sign.
    return std::string(profile.insertName) + ": " + rest;
}

}  // namespace

// Clears m_chunksInserted first, so afterwards the flag speaks for this call alone. A job for a
// single copy ignores the list and the new-data filter below. Otherwise the copies are handled in
// list order and the first failure ends the call, leaving later copies unpopulated although
// earlier ones have already been through both procedures.
bool AMChunkReplicateHandler::setChunksToReplicate(CopyList& copies, bool resetPartialChunks, bool newBackupJobsOnly) {
    m_chunksInserted = false;
    if (m_archCopyId > 0) return setChunksToReplicateByStream(m_archCopyId, 0, 0, resetPartialChunks, newBackupJobsOnly);
    for (int copyId : copies) {
        const bool picksNewData = (m_copyInfoMap[copyId].copyFlagsExt & kCopyPicksNewBackupData) != 0;
        // When only new backup jobs are wanted, a copy is taken if either the handler as a whole
        // or the copy itself picks new data. With m_pickNewBackupData false and copies A and B of
        // which only B has the flag, A is skipped and B is populated. A skipped copy does not
        // count as a failure.
        if (newBackupJobsOnly && !m_pickNewBackupData && !picksNewData) continue;
        if (!setChunksToReplicateByStream(copyId, 0, 0, resetPartialChunks, newBackupJobsOnly)) return false;
    }
    return true;
}

// Chooses the insert procedure for replication; everything after that choice is shared through the
// template. A stream number of 0 is what setChunksToReplicate passes for both sides.
bool AMChunkReplicateHandler::setChunksToReplicateByStream(int destCopyId, int destStream, int srcStream,
                                                           bool resetPartialChunks, bool newBackupJobsOnly) {
    return setChunksOfCopyByStream<ArchChunkToReplicateInsert>(logTag("setChunksToReplicateByStream"), destCopyId,
                                                               destStream, srcStream, resetPartialChunks,
                                                               newBackupJobsOnly);
}

// The steps shared by the handlers that fill the work list, with the insert procedure as the
// template argument. Any failure in either step, a refused lock included, is recorded as a
// database failure.
template <class Insert>
bool AMChunkReplicateHandler::setChunksOfCopyByStream(const std::string& tag, int destCopyId, int destStream,
                                                      int srcStream, bool resetPartialChunks, bool newBackupJobsOnly) {
    // The order matters because segmentation groups the rows that the insert has just made. It is
    // skipped when the insert fails, but still runs after an insert that only gave a warning.
    if (insertChunksOfCopy<Insert>(tag, destCopyId, destStream, srcStream, resetPartialChunks, newBackupJobsOnly) &&
        segmentChunksOfCopy(tag, destCopyId))
        return true;
    setDatabaseFailure();
    return false;
}

template <class Insert>
bool AMChunkReplicateHandler::insertChunksOfCopy(const std::string& tag, int destCopyId, int destStream,
                                                 int srcStream, bool resetPartialChunks, bool newBackupJobsOnly) {
    EvDebug* log = getDebugHandler();
    const int srcCopyId = m_copyInfoMap[destCopyId].srcCopyId;
    Insert insert(nullptr);
    insert.setQueryTimeout(getQueryTimeout());
    // Held from here until unset, so that the insert runs alone. Without the lock the procedure is
    // not called at all and the copy fails.
    std::unique_ptr<MDLock> lock = takePopulationLock();
    if (!lock) {
        log->DebugJob(tag.c_str(), m_jobId, "Failed to take the lock [%s] to populate destCopyId [%d]",
                      kPopulationLockName, destCopyId);
        return false;
    }
    // This text becomes the format string, with insertName and parameterGap built into it. Neither
    // may contain a placeholder, or the arguments that follow would shift. The number printed
    // after quadrelId is the deployment order, m_quadrelDataOrder.
    const std::string parameters = std::string(m_profile->insertName) +
                                   " DEBUG: PARAMETERS: JobId [%d], destCopyId [%d], destStream[%d], srcCopyId [%d], "
                                   "srcStream[%d], " +
                                   m_profile->parameterGap + "quadrelId [%d], isforAuxcopymgr [false]";
    log->DebugJobLvl(tag.c_str(), kDebugDetail, m_jobId, parameters.c_str(), m_jobId, destCopyId, destStream, srcCopyId,
                     srcStream, m_quadrelDataOrder);
    insert.setValues(m_jobId, destCopyId, destStream, srcCopyId, srcStream, m_quadrelDataOrder, 0,
                     resetPartialChunks ? 1 : 0, newBackupJobsOnly ? 1 : 0);
    const int rc = getOneRow(insert, false, -1, 0);
    lock->unset();
    // Result 100 counts as success although no row is read: m_chunksInserted keeps its value and
    // segmentation still follows.
    if (rc == 100) return true;
    if (rc != 0) {
        log->DebugJob(tag.c_str(), m_jobId,
                      insertLine(*m_profile, "Failed for destCopyId [%d] destStream [%d] srcCopyId [%d] srcStream "
                                             "[%d]: %s")
                          .c_str(),
                      destCopyId, destStream, srcCopyId, srcStream, insert.getErrorStr(rc));
        return false;
    }
    // The type is left to auto because each insert procedure has its own row type. A new one must
    // offer retVal, nSkippedAFs and nInsertedChunks.
    const auto& row = *insert.getDataPtr();
    return reportInsertResult(tag, destCopyId, destStream, srcStream, row.retVal, row.nSkippedAFs,
                              row.nInsertedChunks);
}

// Sorts the procedure's own result code, as opposed to the database result checked before. Success
// and known warnings return true, so the copy goes on to segmentation; any other code returns
// false and ends population.
bool AMChunkReplicateHandler::reportInsertResult(const std::string& tag, int destCopyId, int destStream,
                                                 int srcStream, int retVal, int skippedFiles, int insertedChunks) {
    EvDebug* log = getDebugHandler();
    if (retVal == kInserted) {
        // Only ever raised here, so over several copies it means that at least one of them gained
        // chunks. Insert counts of 0, 12 and 0 leave it true.
        if (insertedChunks > 0) m_chunksInserted = true;
        log->DebugJobLvl(tag.c_str(), kDebugDetail, m_jobId,
                         insertLine(*m_profile, "Succeeded for destCopyId [%d] destStream [%d] srcStream [%d]").c_str(),
                         destCopyId, destStream, srcStream);
        return true;
    }
    const InsertWarning* warning = insertWarning(*m_profile, retVal);
    if (!warning) {
        log->DebugJob(tag.c_str(), m_jobId,
                      insertLine(*m_profile, "Error [%d] numOfSkippedAF [%d] for destCopyId [%d] destStream [%d] "
                                             "srcCopyId [%d] srcStream [%d]")
                          .c_str(),
                      retVal, skippedFiles, destCopyId, destStream, m_copyInfoMap[destCopyId].srcCopyId, srcStream);
        return false;
    }
    // For example, code 55 with 0 skipped files ends here as a silent success, while code 126 with
    // the same count goes on to its line and event.
    if (warning->onlyWithSkippedFiles && skippedFiles < 1) return true;
    const CopyInfo& copy = m_copyInfoMap[destCopyId];
    if (warning->arguments == LineArguments::SkippedFiles)
        log->DebugJob(tag.c_str(), m_jobId, insertLine(*m_profile, warning->line).c_str(), destCopyId, destStream,
                      skippedFiles);
    else
        log->DebugJob(tag.c_str(), m_jobId, warning->line, copy.policyName.c_str(), copy.copyName.c_str());
    // A reason of 0 leaves alone whatever pending reason was set earlier, perhaps by another copy.
    if (warning->reason != 0) m_messageContainer.SetMessageID(warning->reason, true);
    if (warning->event != 0) {
        // The names have to be in m_event before CriticalEvent raises it.
        if (warning->eventWithNames) m_event << copy.policyName.c_str() << copy.copyName.c_str();
        m_event.CriticalEvent(warning->event, m_jobId, amhx::kCriticalEventFlags);
    }
    return true;
}

// Hands the copy to the shared segmentCopy, which logs with the five texts given here. Their order
// and placeholders must match what that function fills in.
bool AMChunkReplicateHandler::segmentChunksOfCopy(const std::string& tag, int destCopyId) {
    static constexpr amhx::chunkhandlers::SegmentLines kLines{
        "Failed to take the lock [%s] to segment destCopyId [%d]",
        "ArchChunkToReplicateSegment: Failed for destCopyId [%d] minSegmentGB [%d]. Error [%d] = [%s]",
        "ArchChunkToReplicateSegment: Failed with an error [%d:%s] for destCopyId [%d] minSegmentGB [%d] "
        "lastSegmentId [%d]",
        "Aux Copy Job: Dynamic stream allocation is enabled for copy [%d] with minSegmentGB [%d] and lastSegmentId "
        "[%d]",
        "Aux Copy Job: Dynamic stream allocation is disabled for copy [%d] and lastSegmentId [%d]"};
    ArchChunkToReplicateSegment segment(nullptr);
    segment.setQueryTimeout(getQueryTimeout());
    // A policy without dynamic stream allocation does not skip the procedure. The call is made
    // either way and the flag is passed along, which is why there is a line for the disabled case
    // too.
    const bool dynamic = (m_copyInfoMap[destCopyId].spFlags & kDynamicStreamAllocation) != 0;
    return amhx::chunkhandlers::segmentCopy(
        segment, {getDebugHandler(), tag, m_jobId, destCopyId, m_minSegmentGB, kDebugDetail, dynamic}, kLines);
}

// The insert procedures of the handlers that fill the work list.
template bool AMChunkReplicateHandler::setChunksOfCopyByStream<ArchChunkToReplicateInsert>(const std::string&, int,
                                                                                         int, int, bool, bool);
// The template's body is in this source file, so other source files can link only to the versions
// instantiated here. A handler with another insert procedure needs a line of its own.
template bool AMChunkReplicateHandler::setChunksOfCopyByStream<ArchChunkToMediaRefreshInsert>(const std::string&,
                                                                                            int, int, int, bool,
                                                                                            bool);
