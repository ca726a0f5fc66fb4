// Keeping stored selection calendars current: the hourly pass that moves every
// selective copy whose current period has ended, and the shift of one copy's
// current period by whole periods.
#include <atomic>

#include "Db/Cursor/archCopySelective.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/TimeHelpers.h"
#include "catalog/values/SelectionRules.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/picker/PickerPeriods.h"
#include "retention/selective/AMSelectiveCopy.h"
#include "retention/selective/SelectiveCopyNarrow.h"

using amhx::kStatusFailed;

using amhx::kIsolationNoTran;

using amhx::retention::fromLocalParts;
using amhx::retention::localMidnight;
using amhx::retention::localParts;

namespace {

constexpr const char* kPassTag = "ArMgrHX::updateAllPeriod";
constexpr const char* kShiftTag = "AMSelectiveCopy::UpdatePeriodStartTime()";
// Appended to the cursor's condition, hence the leading AND. These are the types for which
// periodText() has a period phrase; another type with periods must be added here or the pass will
// not move it.
constexpr const char* kCalendarTypes = " AND a.type IN (2, 3, 4, 6, 10)";
constexpr int kShiftFailed = -1;
using amhx::retention::picker::kStepsBeforeStuckCheck;
using archmgr::catalog::values::kWeekly;
using archmgr::catalog::values::kDaily;
using archmgr::catalog::values::kMonthly;
using archmgr::catalog::values::kDefaultCalendar;

// The start of the clock hour in which the pass last ran in this process.
std::atomic<long long> currHour{0};

// Claims this clock hour for the calling thread: false when a pass of this
// hour already ran or runs.
bool claimHour(long long hour) {
    // The compare-and-swap lets one thread win the hour. A failed exchange reloads seen, so the
    // loop either retries or ends because another thread has stored the same hour. The claim is
    // not given back, so a pass that fails is not repeated in this process until the hour changes.
    long long seen = currHour.load();
    while (seen != hour)
        if (currHour.compare_exchange_weak(seen, hour)) return true;
    return false;
}

long long startOfLocalHour(long long t) {
    std::tm local = localParts(t);
    // Done on local clock fields rather than by rounding seconds, so it also fits zones whose
    // offset is not a whole hour: 14:37:20 becomes 14:00:00.
    local.tm_min = local.tm_sec = 0;
    return fromLocalParts(local);
}

// Steps t forward at least once and until it is after `until`: 0, or kStatusFailed
// when a step fails or stops advancing after ten.
template <class Step>
int stepForwardPast(long long& t, long long until, Step step, EvEvent& log) {
    int steps = 0;
    do {
        const long long before = t;
        if (step(t) != 0) return kStatusFailed;
        // The first ten steps may fail to advance; from the eleventh on, a step that leaves t
        // where it was or earlier ends the loop, which could otherwise run forever.
        if (++steps > kStepsBeforeStuckCheck && t <= before) {
            log.Debug(kPassTag,
                      "%s: IncrementPeriod is stuck in a loop. Fail the operation. period [%lu] periodBeforeIncrement "
                      "[%lu]",
                      kPassTag, logSeconds(t), logSeconds(before));
            return kStatusFailed;
        }
    } while (t <= until);
    return 0;
}

// Moves the calendar of one cursor row forward past now, on the pass's transaction.
int rollCopyForward(DBtran& tran, const ArchCopySelective_t& row, long long now, EvEvent& log) {
    // The cast through unsigned int keeps a negative id from being sign-extended when it is
    // widened to unsigned long.
    AMSelectiveCopy copy(static_cast<unsigned long>(static_cast<unsigned int>(row.copyId)), &tran);
    ArchSelectiveCopy_t calendar;
    // The outer boundaries are not copied from the cursor row, because updatePeriod() derives them
    // again from the current ones.
    calendar.copyId = row.copyId;
    calendar.type = row.selectionType;
    calendar.numPeriod = row.numPeriod;
    calendar.dayNumber = row.dayNumber;
    calendar.startPeriod = row.startPeriod;
    calendar.nextPeriod = row.nextPeriod;
    copy.setCopyProp(row.copyStartTime, row.copyFlags);
    copy.setCalendar(row.calendarId, row.calendarType, row.beginYear, row.beginMonth, row.beginDate);
    copy.setSelectiveCopy(calendar);
    // Stepping needs both stored boundaries. If either is zero or negative, verification works out
    // the first ones instead.
    if (row.startPeriod > 0 && row.nextPeriod > 0) {
        long long t = row.nextPeriod;
        // With daily steps, a next boundary at midnight on the 10th and now at noon on the 12th, t
        // goes to the 11th, 12th and 13th. The 13th becomes the next boundary and one step back
        // makes the 12th the start.
        if (stepForwardPast(t, now, [&](long long& at) { return copy.incrementPeriod(at); }, log) != 0) return kStatusFailed;
        copy.setNextPeriod(t);
        if (copy.decrementPeriod(t) != 0) return kStatusFailed;
        copy.setStartPeriod(t);
    } else if (copy.verifySelectiveCopy() != 0) {
        return kStatusFailed;
    }
    copy.updatePeriod();  // its writes go into the pass's transaction
    return 0;
}

}  // namespace

int AMSelectiveCopy::updateAllPeriod(long now, DBtran* callerTran) {
    // The hour comes from the process clock, not from the now argument, so a second call in the
    // same hour returns 0 even with a different now. It is claimed before any database work.
    if (!claimHour(startOfLocalHour(zk::seams::nowSeconds()))) return 0;
    EvEvent log;
    log.Debug(kPassTag, "calling %s", kPassTag);
    amhx::CallerOrOwnTran tran(callerTran);
    int rc = tran.start();
    if (rc != zk::db::DB_OK) {
        log.Debug(kPassTag, "%s: Error starting transaction: %s", kPassTag, tran.errorText(rc));
        return kStatusFailed;
    }
    ArchCopySelective cursor(tran.get());
    cursor.setIsolationType(kIsolationNoTran);
    // Copy id 0 with a time selects many copies instead of one; the time is narrowed because the
    // cursor takes 32-bit seconds.
    cursor.setValues(0, 0, seconds32(now), kCalendarTypes);
    int fetched = 0;
    while ((rc = getNextRow(cursor, &fetched, -1, 0)) == zk::db::DB_OK) {
        // One copy that cannot be moved ends the whole pass, and on the pass's own transaction the
        // copies moved before it are undone too. The cursor is closed before the rollback.
        if (rollCopyForward(*tran.get(), *cursor.getDataPtr(), now, log) != 0) {
            cursor.closeCursor();
            tran.rollback();
            return kStatusFailed;
        }
    }
    // The loop ends on anything but DB_OK; DB_NO_DATA is the normal end of the rows.
    if (rc != zk::db::DB_NO_DATA) {
        log.Debug(kPassTag, "%s: Error: %s", kPassTag, cursor.getErrorStr(rc));
        tran.rollback();
        return kStatusFailed;
    }
    if ((rc = tran.commit()) != zk::db::DB_OK) {
        log.Debug(kPassTag, "%s: Error committing transaction: [%d, %s]", kPassTag, rc, tran.errorText(rc));
        return rc;
    }
    return 0;
}

// The start of the current period moved by shift periods; -1 for a calendar
// without a shift (types other than weekly, daily and monthly, or no copy).
int AMSelectiveCopy::shiftedStart(int shift, long long& t) {
    const long long start = m_row.startPeriod;
    switch (m_row.type) {
        // The product is formed in 64 bits so that it cannot overflow an int, then narrowed;
        // offsets up to 3550 weeks fit in 32 bits.
        case kWeekly: t = start + seconds32(static_cast<long long>(shift) * 604800); return 0;
        case kDaily: t = start + seconds32(static_cast<long long>(shift) * 86400); return 0;
        case kMonthly: {
            t = start;
            // Any result but 0 leaves t unchanged and falls through to the standard calendar, both
            // when the month table has no entry and when the step fails.
            if (m_calendarId > kDefaultCalendar && incrementMonth(t, shift) == 0) return 0;
            std::tm local = localParts(start);
            const int index = local.tm_mon + shift;
            // Rounds down for negative months, which plain division would not. January (0) shifted
            // by -1 gives index -1, (-1 - 11) / 12 = -1, and so month 11 of the year before.
            const int yearShift = index >= 0 ? index / 12 : (index - 11) / 12;
            const int days = amhx::daysPerMonth(index - yearShift * 12, local.tm_year + 1900 + yearShift);
            // The unreduced index is stored, with the year left as it is, so fromLocalParts() has
            // to carry it into the right year.
            local.tm_mon = index;
            // Limits the day to the length of the target month: day 31 in a 30-day month becomes
            // 30 instead of running into the next month.
            local.tm_mday = m_row.dayNumber < days ? m_row.dayNumber : days;
            t = fromLocalParts(local);
            return 0;
        }
        default:
            m_log.Debug(kShiftTag, "Selection type [%d] has no periods to shift.", m_row.type);
            return kShiftFailed;
    }
}

int AMSelectiveCopy::UpdatePeriodStartTime(int shift) {
    const long long today = localMidnight(zk::seams::nowSeconds());
    if (lookupSelectiveCopy() != 0) {
        m_log.Debug(kShiftTag, "lookupSelectiveCopy() failed.");
        return kShiftFailed;
    }
    long long t = 0;
    if (shiftedStart(shift, t) != 0) return kShiftFailed;
    int steps = 0;
    // Both branches look for the period around today. With weekly steps and today the 12th, a
    // start on the 15th steps back to the 8th, and one on the 1st steps forward to the 15th;
    // either way the period runs from the 8th to the 15th.
    if (t > today) {
        while (t > today) {
            const long long before = t;
            // The result is not tested because a failed step leaves t unchanged, and the check
            // below then ends the loop.
            decrementPeriod(t);
            if (++steps > kStepsBeforeStuckCheck && t >= before) {
                m_log.Debug(kShiftTag,
                            "DecrementPeriod is stuck in a loop. Fail the operation. periodBeforeDecrement [%lu] "
                            "period [%lu]",
                            logSeconds(before), logSeconds(t));
                return kShiftFailed;
            }
        }
        m_row.startPeriod = t;
        incrementPeriod(t);
        m_row.nextPeriod = t;
    } else {
        while (t < today) {
            const long long before = t;
            incrementPeriod(t);
            if (++steps > kStepsBeforeStuckCheck && t <= before) {
                m_log.Debug(kShiftTag,
                            "IncrementPeriod is stuck in a loop. Fail the operation. period [%lu] "
                            "periodBeforeIncrement [%lu]",
                            logSeconds(t), logSeconds(before));
                return kShiftFailed;
            }
        }
        // Here t has reached the end of the period, so it is stored as the next boundary and the
        // start is found by one step back, the reverse of the branch above.
        m_row.nextPeriod = t;
        decrementPeriod(t);
        m_row.startPeriod = t;
    }
    if (updatePeriod() != 0) {
        m_log.Debug(kShiftTag, "updatePeriod() failed.");
        return kShiftFailed;
    }
    return 0;
}
