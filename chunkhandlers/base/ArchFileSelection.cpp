/*
 * Narrows which archive files a replication job selects for each destination copy and interprets
 * the rows the selection returns. The constructor fixes one start time and one snap deferral, from
 * which startCopy derives every end date. The caller then passes a copy's rows to takeRow, which
 * logs successes, fails the call on deployment errors and gathers skips in m_skipped. startCopy
 * must precede a copy's rows because it clears that copy's skips, and report comes last.
 */
#include "chunkhandlers/base/ArchFileSelection.h"

#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/GlobalParam.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "retention/LocalTime.h"

namespace {

// Midnight (local time) at the end of the day that lies days days before the start.
int64_t deferredDaysEnd(int64_t start, int days) {
    std::tm parts = amhx::retention::localParts(start);
    // The day may drop to zero or below here, so the result relies on fromLocalParts carrying into
    // the previous month. With a start of 10 March 15:30 and 2 days, the parts become 8 March
    // 24:00, which is midnight as 9 March begins.
    parts.tm_mday -= days;
    parts.tm_hour = 24;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    return amhx::retention::fromLocalParts(parts);
}

int64_t minutesBefore(int64_t start, int minutes) {
    std::tm parts = amhx::retention::localParts(start);
    // Minutes may go negative and are carried in the same way: 10:05 less 30 gives minute -25,
    // meaning 09:35.
    parts.tm_min -= minutes;
    return amhx::retention::fromLocalParts(parts);
}

}  // namespace

ArchFileSelection::ArchFileSelection(EvDebug& log, std::string tag, int jobId, SelectionForm form)
    : m_log(log), m_tag(std::move(tag)), m_jobId(jobId), m_form(form), m_startTime(zk::seams::nowSeconds()) {
    ZKPlatformInfo().getNumber("Hubrix", "AUXCOPY_DEFER_SNAP_COPY_MINUTES", &m_snapDeferMinutes);
}

const ArchFileSelection::CopyInfo& ArchFileSelection::copyInfo(const std::map<int, CopyInfo>& copies,
                                                               int destCopyId) {
    // Static, so the reference returned for an unknown copy stays valid. A found entry is a
    // reference into the caller's map and lives only as long as that entry.
    static const CopyInfo kUnknownCopy;
    const auto it = copies.find(destCopyId);
    return it == copies.end() ? kUnknownCopy : it->second;
}

SelectionRun ArchFileSelection::startCopy(int destCopyId, const CopyInfo& copy, bool repopulate) {
    int64_t endDate = repopulate ? conflictingJobsEndDate() : 0;
    // Deferred days win over the snap deferral, and either one replaces the repopulation date
    // instead of being combined with it. A snap copy with zero deferral minutes still gets a
    // limit, the start time itself, not 0.
    if (copy.deferredDays > 0)
        endDate = deferredDaysEnd(m_startTime, copy.deferredDays);
    else if (copy.isSnapCopy)
        endDate = minutesBefore(m_startTime, static_cast<int>(m_snapDeferMinutes));
    m_skipped.clearCopy(destCopyId);
    return {destCopyId, copy.srcCopyId, static_cast<int>(endDate)};
}

// While conflicting auxiliary copy jobs are queued, a repopulation takes only
// the backups that started before this job did.
int64_t ArchFileSelection::conflictingJobsEndDate() {
    if (!isQueueConflictingAuxCopyJobsOn(m_log, tag())) return 0;
    JMAdminJobInfoTable job(nullptr);
    job.setIsolationType(amhx::kIsolationNoTran);
    job.setWhere("JobId = %d AND quadrelId = 2", m_jobId);
    // Any nonzero result gives 0, so the selection then runs without an end date instead of
    // failing.
    if (getOneRow(job, false, -1, 0) != 0) {
        m_log.DebugJob(tag(), m_jobId, "Failed to get job start time of this auxiliary job.");
        return 0;
    }
    m_log.DebugJob(tag(), m_jobId, "Skip re-initialization because this is not an upgraded server.");
    return job.getDataPtr()->servStart;
}

bool ArchFileSelection::takeRow(const SelectionRow& row, const SelectionRun& run, int successLevel) {
    switch (row.retVal) {
    case kDone:
        m_log.DebugJobLvl(tag(), successLevel, m_jobId, "Succeeded for dest copy [%d] src copy [%d] end date [%d]",
                          run.destCopyId, run.srcCopyId, run.endDate);
        if (row.quadrelId != 0)
            m_log.DebugJobLvl(tag(), successLevel, m_jobId, "Picked QuadrelId for dest copy [%d] src copy [%d] is [%d]",
                              run.destCopyId, run.srcCopyId, row.quadrelId);
        return true;
    case kNoDeployment:
        m_log.DebugJob(tag(), m_jobId,
                       "QuadrelID is not picked for dest copy [%d] src copy [%d] end date [%d]. This should not "
                       "happen.",
                       run.destCopyId, run.srcCopyId, run.endDate);
        return false;
    case kSeveralDeployments:
        m_log.DebugJob(tag(), m_jobId, "QuadrelID is not picked for dest copy [%d] src copy [%d] end date [%d].",
                       run.destCopyId, run.srcCopyId, run.endDate);
        m_log.DebugJob(tag(), m_jobId,
                       "Global deduped policy [%s] has  jobs from multiple quadrels. This should not happen.",
                       row.retStr);
        return false;
    default:
        // Any status not named above is taken as a skip and does not fail the call. A caller must
        // therefore handle kMoreBatches and kMaxJobsDone itself before passing a row here.
        recordSkip(row, run);
        return true;
    }
}

void ArchFileSelection::recordSkip(const SelectionRow& row, const SelectionRun& run) {
    m_skipped.record(run.destCopyId, row.quadrelId, row.errOpId, row.retStr);
    m_log.DebugJobLvl(tag(), kDebugDetail, m_jobId, "Encountered error [%d] [%s] in SP AddToBeCopiedAfilesByCopy",
                      row.errOpId, row.retStr);
}

void ArchFileSelection::report(const std::map<int, CopyInfo>& copies, EvEvent& event,
                               EvMessageContainer& pendingReason) const {
    // The gathered skips are left in place, so a second call would report them again.
    reportSkippedData(m_skipped, copies, m_form, {m_log, m_tag, m_jobId, event, pendingReason});
}
