// The to-be-copied marking of one secondary copy. The catalogue answers the
// candidate fulls of each subclient (the job already picked for the copy first
// in its group); the period boundaries of the copy's calendar are laid out
// back to the oldest candidate as far as the rows need them, and each period
// newer than the picked job's takes its first full, or its last on a last-full
// copy. The picks are added only after the whole answer was read, then the
// jobs linked to them. When the catalogue took the copy's jobs itself, the
// copies that copy from this one are marked in turn. Everything runs in the
// caller's transaction, the calendar's refresh and reads included (a
// transaction of their own would wait for the caller's write lock, and the
// reads see the refreshed calendar), and it is never ended here.
#include <cstdint>
#include <vector>

#include "Db/Proc/SelectLinkedJobsForAuxCopy.h"
#include "Db/Proc/UpdateToBeCopiedJobs.h"
#include "Db/Proc/addJobDataStatsForAuxCopy.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/values/SelectionRules.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/StatsDBModifiedTime.h"
#include "platform/log/DebugLevels.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "retention/selective/AMSelectiveCopy.h"
#include "retention/selective/SelectiveCopyNarrow.h"

namespace {

constexpr const char* kTag = "ArMgrHX::updateAuxCopyPrune";
using archmgr::catalog::values::kLastFull;
using archmgr::catalog::values::kWaitForPeriodEnd;
constexpr int kDeconfiguredSubclient = 2;
constexpr int kAvoidedDuplicate = 1;
constexpr int kNotCopiedFrom = 5;  // copies of this type are never marked from a source

// One job picked for the copy.
struct AddJob_In_Params {
    AddJob_In_Params(int jobId, int quadrelId, int defaultCopy, uint64_t periodIndex, int startDate, int appId,
                     int periodStart, int periodEnd)
        : jobId(jobId),
          quadrelId(quadrelId),
          defaultCopy(defaultCopy),
          periodIndex(periodIndex),
          startDate(startDate),
          appId(appId),
          periodStart(periodStart),
          periodEnd(periodEnd) {}
    int jobId;
    int quadrelId;
    int defaultCopy;
    uint64_t periodIndex;
    int startDate;
    int appId;
    int periodStart;
    int periodEnd;
};

// The period boundaries of the copy's calendar, newest first: entry 0 the end
// of the next period, each further entry one period before the one ahead of it.
class Boundaries {
public:
    explicit Boundaries(AMSelectiveCopy& calendar) : m_calendar(calendar) {}

    // The end of the next period and of the current one: false when a step fails.
    bool start() {
        m_list.push_back(m_calendar.getNextPeriodEnd());
        return stepBack();
    }
    // Extends the list until its oldest entry is no later than t.
    bool reach(long long t) {
        while (m_list.back() > t)
            if (!stepBack()) return false;
        return true;
    }
    long long operator[](size_t i) const { return m_list[i]; }
    size_t last() const { return m_list.size() - 1; }
    long long oldest() const { return m_list.back(); }

private:
    // One period back; a failed step, or one that does not go back, ends the walk.
    bool stepBack() {
        long long t = m_list.back();
        if (m_calendar.decrementPeriod(t) != 0 || t >= m_list.back()) return false;
        m_list.push_back(t);
        return true;
    }

    AMSelectiveCopy& m_calendar;
    std::vector<long long> m_list;
};

struct CopyKind {
    bool lastFull;
    bool noWait;  // a last-full copy that need not wait for the end of a period
};

// The walk over the rows of one answer: the current subclient group and the
// boundary indexes of the period of its newest pick so far (hi) and of the
// next pick (lo).
class PeriodPicker {
public:
    PeriodPicker(AMSelectiveCopy& calendar, CopyKind kind) : m_calendar(calendar), m_bounds(calendar), m_kind(kind) {}

    bool begin() {
        if (!m_bounds.start()) return false;
        m_hi = 1;
        return true;
    }

    // False when the boundaries cannot be extended to the row.
    bool take(const UpdateToBeCopiedJobs_t& row, std::vector<AddJob_In_Params>& picks) {
        const long long t = row.r_startDate;
        if (row.r_selected == kDeconfiguredSubclient) {
            picks.emplace_back(row.r_jobId, row.r_quadrelId, row.r_defaultCopy, 0, row.r_startDate, m_app, 0, 0);
            return true;
        }
        if (t < m_bounds.oldest()) {
            if (!m_bounds.reach(t)) return false;
            m_hi = m_bounds.last();
        }
        if (row.r_appId != m_app) {
            m_app = row.r_appId;
            m_hi = m_bounds.last();
            if (row.r_selected != 0)
                while (m_hi > 0 && t >= m_bounds[m_hi]) --m_hi;
            m_lo = m_kind.lastFull ? 0 : m_hi;
            if (row.r_selected != 0) return true;
        }
        if (m_kind.lastFull ? pickLast(t) : pickFirst(t))
            picks.push_back(pickOf(row, t));
        return true;
    }

    long long boundary(size_t i) const { return m_bounds[i]; }
    bool pickedWithoutWait(long long t) const { return m_kind.noWait && t > m_bounds[1]; }

private:
    bool pickLast(long long t) {
        if (!(m_lo <= m_hi && t >= m_bounds[m_hi] && t < m_bounds[m_lo])) return false;
        while (m_lo <= m_hi && t < m_bounds[m_lo]) ++m_lo;
        return true;
    }
    bool pickFirst(long long t) {
        if (!(m_lo > 0 && t >= m_bounds[m_lo])) return false;
        while (m_lo > 0 && t >= m_bounds[m_lo]) --m_lo;
        return true;
    }
    AddJob_In_Params pickOf(const UpdateToBeCopiedJobs_t& row, long long t) const {
        long long start, end;
        if (pickedWithoutWait(t)) {
            start = m_bounds[1];
            end = m_calendar.getNextPeriod();
        } else if (m_kind.lastFull) {
            start = m_bounds[m_lo];
            end = m_bounds[m_lo - 1];
        } else {
            start = m_bounds[m_lo + 1];
            end = m_bounds[m_lo];
        }
        return AddJob_In_Params(row.r_jobId, row.r_quadrelId, row.r_defaultCopy, m_lo, row.r_startDate, m_app,
                                seconds32(start), seconds32(end));
    }

    AMSelectiveCopy& m_calendar;
    Boundaries m_bounds;
    CopyKind m_kind;
    size_t m_hi = 0;
    size_t m_lo = 0;
    int m_app = 0;
};

void logAdded(EvEvent& log, const AddJob_In_Params& pick, int copyId, const PeriodPicker& picker,
              AMSelectiveCopy& calendar, bool lastFull) {
    const long periodBoundary = static_cast<long>(picker.boundary(pick.periodIndex));
    if (pick.periodStart == 0)
        log.Debug(kTag,
                  "Selected job [%d] quadrelId [%d] for copy [%d] appId [%d]: Last Full of deconfigured subclient",
                  pick.jobId, pick.quadrelId, copyId, pick.appId);
    else if (picker.pickedWithoutWait(pick.startDate))
        log.Debug(kTag, "Selected job [%d] quadrelId [%d] for copy [%d] appId [%d] periodEnd [%ld]: Last Full No Wait",
                  pick.jobId, pick.quadrelId, copyId, pick.appId, calendar.getNextPeriod());
    else if (lastFull)
        log.Debug(kTag, "Selected job [%d] quadrelId [%d] for copy [%d] appId [%d] periodBegin [%ld]: Last Full",
                  pick.jobId, pick.quadrelId, copyId, pick.appId, periodBoundary);
    else
        log.Debug(kTag, "Selected job [%d] quadrelId [%d] for copy [%d] appId [%d] periodEnd [%ld]: First Full",
                  pick.jobId, pick.quadrelId, copyId, pick.appId, periodBoundary);
}

// Marks the copies that copy from copyId (but those of type 5) as of the same
// minute: 0, or -1 when one fails or they cannot be read.
int markDependentCopies(AuxCopyPruneManager& manager, EvEvent& log, long long minute, int copyId, DBtran* tran) {
    ArchGroupCopy dependents(tran);
    dependents.setWhere("sourceCopyId = %d AND type <> %d", copyId, kNotCopiedFrom);
    const ArchGroupCopy_t& copy = *dependents.getDataPtr();
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(dependents, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (manager.updateAuxCopyPruneAt(minute, copy.archGroupId, copy.id, copy.flags, tran) != 0) {
            dependents.closeCursor();
            return -1;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log.Debug(kTag, "updateAuxCopyPrune failed. %s", dependents.getErrorStr(rc));
    return -1;
}

}  // namespace

int AuxCopyPruneManager::updateAuxCopyPrune(int archGroupId, int copyId, int copyFlags, int /*calendarId*/,
                                            DBtran* tran) {
    return updateAuxCopyPruneAt(zk::seams::nowSeconds(), archGroupId, copyId, copyFlags, tran);
}

int AuxCopyPruneManager::updateAuxCopyPruneAt(long long time, int archGroupId, int copyId, int copyFlags,
                                              DBtran* tran) {
    const long long now = amhx::retention::localMinuteStart(time);
    if (const int rc = AMSelectiveCopy::updateAllPeriod(static_cast<long>(now), tran); rc != 0) {
        m_log.Debug(kTag, "AMSelectiveCopy::updateAllPeriod returns failure, retCode[%d]", rc);
        return rc;
    }
    AMSelectiveCopy calendar(static_cast<unsigned long>(static_cast<unsigned int>(copyId)), tran);
    m_log.DebugLvl(kTag, kDebugSteps, "Selecting to be copied jobs for storage policy copy [%d]", copyId);
    const bool lastFull = (copyFlags & kLastFull) != 0;
    const CopyKind kind{lastFull, lastFull && (copyFlags & kWaitForPeriodEnd) == 0};

    UpdateToBeCopiedJobs candidates(tran);
    candidates.setValues(archGroupId, copyId, seconds32(now), lastFull ? 1 : 0,
                         static_cast<int>(setStatsDBModifiedTime(0)));
    const UpdateToBeCopiedJobs_t& row = *candidates.getDataPtr();
    PeriodPicker picker(calendar, kind);
    std::vector<AddJob_In_Params> picks;
    bool firstRow = true;
    bool copiedByCatalogue = false;
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(candidates, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (firstRow) {
            firstRow = false;
            if (row.r_rowsInserted > 0) {
                copiedByCatalogue = true;
                break;
            }
            if (calendar.lookupSelectiveCopy() != 0 || !picker.begin()) {
                candidates.closeCursor();
                return -1;
            }
        }
        if (!picker.take(row, picks)) {
            candidates.closeCursor();
            return -1;
        }
    }
    if (copiedByCatalogue) {
        candidates.closeCursor();
        return markDependentCopies(*this, m_log, now, copyId, tran);
    }
    if (rc != zk::db::DB_NO_DATA) {
        m_log.Debug(kTag, "%s", candidates.getErrorStr(rc));
        return rc;
    }
    int added = 0;
    for (const AddJob_In_Params& pick : picks) {
        AddJobDataStatsForAuxCopy add(tran);
        add.setValues(pick.jobId, pick.quadrelId, copyId, pick.defaultCopy, static_cast<int>(setStatsDBModifiedTime(0)),
                      pick.periodStart, pick.periodEnd);
        fetched = 0;
        if ((rc = getNextRow(add, &fetched, -1, 0)) != zk::db::DB_OK) {
            m_log.Debug(kTag, "Failed to create job [%d] quadrelId [%d] copy [%d] with error [%d]: %s", pick.jobId,
                        pick.quadrelId, copyId, rc, add.getErrorStr(rc));
            return rc;
        }
        if (add.getDataPtr()->retVal == kAvoidedDuplicate) {
            m_log.DebugLvl(kTag, kDebugDetail,
                           "Storage policy property set to avoid duplicate jobs across selective copies. Skipping "
                           "job[%d] quadrelId[%d] copyId[%d] appId[%d] periodStart[%d] periodEnd[%d]",
                           pick.jobId, pick.quadrelId, copyId, pick.appId, pick.periodStart, pick.periodEnd);
            continue;
        }
        ++added;
        logAdded(m_log, pick, copyId, picker, calendar, lastFull);
    }
    if (added > 0) {
        SelectLinkedJobsForAuxCopy linked(tran);
        linked.setValues(archGroupId, copyId, static_cast<int>(setStatsDBModifiedTime(0)));
        fetched = 0;
        if ((rc = getNextRow(linked, &fetched, -1, 0)) != zk::db::DB_OK) {
            m_log.Debug(kTag, "%s", linked.getErrorStr(rc));
            return -1;
        }
    }
    return 0;
}
