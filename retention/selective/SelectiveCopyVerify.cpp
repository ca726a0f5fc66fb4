// Verification of a selection calendar: the ranges of its values per selection
// type, and the first boundaries of a calendar whose stored ones are not
// current (a candidate end of the current period placed by the type's rule,
// then stepped forward past the current time).
#include "Db/Cursor/archCopySelective.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/TimeHelpers.h"
#include "catalog/values/SelectionRules.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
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

constexpr const char* kTag = "ArMgrHX::verifySelectiveCopy()";
constexpr int kRefused = -1;
using amhx::retention::picker::kStepsBeforeStuckCheck;

enum SelectionType {
    kWeekly = archmgr::catalog::values::kWeekly,
    kDaily = archmgr::catalog::values::kDaily,
    kMonthly = archmgr::catalog::values::kMonthly,
    kNthWeekday = 6,
    kMostRecent = 8,
    kManual = 9,
    kHourly = 10
};

using archmgr::catalog::values::kCustomMonths;

// The refusal of a day number out of its type's range, or null when it fits
// (or the type has no day number to check).
const char* dayNumberRefusal(int type, int dayNumber, int numPeriod) {
    switch (type) {
        case kWeekly:
            if (dayNumber < 0 || dayNumber > 6) return "%s: Invalid dayNumber [%d]. It has to be an integer from 0 to 6.";
            return nullptr;
        case kDaily:
        case kHourly:
            if (dayNumber < 0 || dayNumber > 1440)
                return "%s: Invalid Minutes [%d]. It has to be an integer from 0 to 1440.";
            return nullptr;
        case kMonthly:
            if (dayNumber < 1 || dayNumber > 31)
                return "%s: Invalid dayNumber [%d]. It has to be an integer from 1 to 31.";
            return nullptr;
        case kNthWeekday:
            if (dayNumber < 0 || static_cast<long long>(dayNumber) > static_cast<long long>(numPeriod) * 30 - 7)
                return "%s: Invalid dayNumber [%d]. It has to be an integer from 0 to ([numPeriod = %d] * 30 - 7).";
            return nullptr;
        default: return nullptr;
    }
}

bool hasBoundaries(int type) {
    return type == kWeekly || type == kDaily || type == kMonthly || type == kNthWeekday || type == kHourly;
}

// The month index (0 January; beyond 11 in the next year) in which a monthly
// or n-th weekday period of numPeriod months starts, from the current month.
int candidateMonth(int numPeriod, int currentMonth, int beginMonth) {
    if (numPeriod % 12 == 0) return beginMonth - 1;
    if (numPeriod % 6 == 0) return currentMonth / 6 * 6 + beginMonth - 1;
    if (numPeriod >= 3) return currentMonth / 3 * 3 + beginMonth - 1;
    return currentMonth;
}

// Day dayNumber of the month, or its last day when the month is shorter. The
// month index may run into the next year, whose length of February counts.
int monthlyDay(int monthIndex, int year, int dayNumber) {
    const int days = amhx::daysPerMonth(monthIndex % 12, year + monthIndex / 12);
    return dayNumber < days ? dayNumber : days;
}

// Day of the month (counted from day 1 of monthIndex, possibly beyond its end)
// of weekday dayNumber % 7 in week dayNumber / 7: the first such weekday of
// the month, then dayNumber / 7 weeks on.
int nthWeekdayDay(const std::tm& today, int monthIndex, int dayNumber) {
    std::tm first{};
    first.tm_year = today.tm_year;
    first.tm_mon = monthIndex;
    first.tm_mday = 1;
    first.tm_hour = 12;  // clear of any daylight-saving gap
    first = localParts(fromLocalParts(first));
    return 1 + (dayNumber % 7 - first.tm_wday + 7) % 7 + 7 * (dayNumber / 7);
}

}  // namespace

int AMSelectiveCopy::readCopyProperties() {
    ArchCopySelective cursor(nullptr);
    cursor.setIsolationType(kIsolationNoTran);
    cursor.setValues(0, m_row.copyId, 0, "");
    int fetched = 0;
    const int rc = getNextRow(cursor, &fetched, -1, 0);
    cursor.closeCursor();
    if (rc != zk::db::DB_OK) {
        m_log.Debug(kTag, "%s: Error retrieving copy [%d]: %s", kTag, m_row.copyId, cursor.getErrorStr(rc));
        return kStatusFailed;
    }
    takeCopyProperties(*cursor.getDataPtr());
    return 0;
}

// A first end of the current period by the type's placement rule, and the
// time it has to be stepped past.
int AMSelectiveCopy::firstCandidate(long long& nextPeriod, long long& reference) {
    const long long now = zk::seams::nowSeconds();
    std::tm ref = localParts(now);
    ref.tm_sec = 0;
    const int type = m_row.type;
    const int dayNumber = m_row.dayNumber;
    const long long numPeriod = m_row.numPeriod;
    if (type == kHourly || type == kDaily) {
        long long anchor = m_copyStartTime;
        if (dayNumber > 0) {
            std::tm moved = localParts(localMidnight(anchor));
            moved.tm_hour = dayNumber / 60;
            moved.tm_min = dayNumber % 60;
            anchor = m_copyStartTime = fromLocalParts(moved);
        }
        const long long unit = type == kHourly ? 3600 : 86400;
        const long long n = (now - anchor) / (numPeriod * unit);
        std::tm candidate = localParts(anchor);
        candidate.tm_sec = 0;
        if (type == kHourly) {
            candidate.tm_hour += static_cast<int>(numPeriod * n);
        } else {
            candidate.tm_mday += static_cast<int>(numPeriod * n);
        }
        if (dayNumber <= 0) {
            candidate.tm_min = ref.tm_min = 0;
            if (type == kDaily) candidate.tm_hour = ref.tm_hour = 0;
        }
        nextPeriod = fromLocalParts(candidate);
        reference = fromLocalParts(ref);
        return 0;
    }
    std::tm today = ref;
    today.tm_hour = today.tm_min = 0;
    reference = fromLocalParts(today);
    if (type == kWeekly) {
        int ahead = dayNumber - today.tm_wday;
        if (ahead < 0) ahead += 7;
        std::tm candidate = today;
        candidate.tm_mday += ahead;
        nextPeriod = fromLocalParts(candidate);
        return 0;
    }
    if (m_calendarType == kCustomMonths) {
        nextPeriod = now;
        return getMonthlyStart(nextPeriod) == 0 ? 0 : kStatusFailed;
    }
    const int month = candidateMonth(m_row.numPeriod, today.tm_mon, m_beginMonth);
    std::tm candidate = today;
    candidate.tm_mon = month;
    candidate.tm_mday = type == kMonthly ? monthlyDay(month, today.tm_year + 1900, dayNumber)
                                         : nthWeekdayDay(today, month, dayNumber);
    nextPeriod = fromLocalParts(candidate);
    return 0;
}

// Steps the end of the current period forward until it is after the
// reference; a step that fails, or that stops advancing after ten, fails.
int AMSelectiveCopy::stepPastReference(long long reference) {
    int steps = 0;
    while (m_row.nextPeriod <= reference) {
        long long before = m_row.nextPeriod;
        long long t = m_row.nextPeriod;
        if (incrementPeriod(t) != 0) return kStatusFailed;
        m_row.nextPeriod = t;
        if (++steps > kStepsBeforeStuckCheck && t <= before) {
            m_log.Debug(kTag,
                        "%s: IncrementPeriod is stuck in a loop. Fail the operation. ascData.nextPeriod [%lu] "
                        "periodBeforeIncrement [%lu]",
                        kTag, logSeconds(t), logSeconds(before));
            return kStatusFailed;
        }
    }
    return 0;
}

// The start of the current period, the start of the previous one and the end
// of the next one, each one step from its neighbour; a failed step leaves the
// value it started from.
void AMSelectiveCopy::deriveOuterBoundaries() {
    long long t = m_row.startPeriod;
    decrementPeriod(t);
    m_row.prevPeriodBegin = t;
    t = m_row.nextPeriod;
    incrementPeriod(t);
    m_row.nextPeriodEnd = t;
}

int AMSelectiveCopy::verifySelectiveCopy() {
    if (m_status == kNoSuchCopy) return 0;
    const int type = m_row.type;
    if (type == kMostRecent || type == kManual) {
        m_status = kHoldsCalendar;
        return 0;
    }
    if (m_row.numPeriod < 1) {
        m_log.Debug(kTag, "%s: The numPeriod [%d] has to be a positive integer.", kTag, m_row.numPeriod);
        return kRefused;
    }
    if (const char* refusal = dayNumberRefusal(type, m_row.dayNumber, m_row.numPeriod)) {
        m_log.Debug(kTag, refusal, kTag, m_row.dayNumber, m_row.numPeriod);
        return kRefused;
    }
    if (!hasBoundaries(type)) {
        m_status = kHoldsCalendar;
        return 0;
    }
    const long long now = zk::seams::nowSeconds();
    if (m_row.startPeriod > 0 && m_row.nextPeriod > 0 && m_row.startPeriod <= now && now < m_row.nextPeriod) {
        m_status = kHoldsCalendar;
        return 0;
    }
    if ((m_copyStartTime < 1 || m_calendarId < 1) && readCopyProperties() != 0) return kStatusFailed;
    long long reference = 0;
    if (firstCandidate(m_row.nextPeriod, reference) != 0) return kStatusFailed;
    if (stepPastReference(reference) != 0) return kStatusFailed;
    long long start = m_row.nextPeriod;
    decrementPeriod(start);
    m_row.startPeriod = start;
    deriveOuterBoundaries();
    m_status = kHoldsCalendar;
    return 0;
}
