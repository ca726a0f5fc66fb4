// Loading a copy's calendar and the period starts of the standard calendar.
#include "retention/extended/AMExtendedPeriod.h"

#include <algorithm>

#include "Db/Tbl/APP_CustomCalendar.h"
#include "Db/Tbl/archGroupCopy.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvEvent.h"
#include "retention/LocalTime.h"
#include "retention/aging/AMAgingRule.h"
#include "retention/aging/AMAgingRuleExtended.h"

namespace {

constexpr const char* kInitTag = "AMExtendedPeriod::initialize";
std::tm localMidnightParts(int64_t t) {
    std::tm parts = amhx::retention::localParts(t);
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    return parts;
}

}  // namespace

int AMExtendedPeriod::initialize(int copy, DBtran* tran) {
    if (initialized) return 0;
    EvEvent log;
    AMAgingRule basic(static_cast<unsigned long>(copy), tran);
    if (basic.lookupAgingRule() != 0) {
        log.Debug(kInitTag, "Copy [%d]: Failed to lookup aging rule.", copy);
        return -1;
    }
    AMAgingRuleExtended extended(static_cast<unsigned long>(copy), tran);
    const int rc = extended.lookupAgingRule();
    if (rc != 0 && rc != 1) {
        log.Debug(kInitTag, "Copy [%d]: Failed to lookup extended aging rule.", copy);
        return -1;
    }
    copyId = copy;
    flags = static_cast<int>(basic.getFlags());
    weekStart = static_cast<int>(basic.getWeekStart());
    monthStart = static_cast<int>(basic.getMonthStart());
    yearStart = static_cast<int>(basic.getYearStart());
    extended.getRules(rules);
    days = static_cast<int>(basic.getDays());
    cycles = static_cast<int>(basic.getCycles());

    ArchGroupCopy copyRow(tran);
    copyRow.setWhere("id = %d", copyId);
    int read = getOneRow(&copyRow, false, -1, 0);
    if (read != zk::db::DB_OK) {
        log.Debug(kInitTag, "Failed to get copy properties with error [%d]: %s", read, copyRow.getErrorStr(read));
        return -1;
    }
    calendarId = copyRow.getDataPtr()->calendarId;
    copyType = copyRow.getDataPtr()->type;
    copyIsActive = copyRow.getDataPtr()->isActive;

    APP_CustomCalendar calendar(tran);
    calendar.setWhere("id = %d", calendarId);
    read = getOneRow(&calendar, false, -1, 0);
    if (read != zk::db::DB_OK) {
        log.Debug(kInitTag, "Failed to get access table APP_CustomCalendar with error [%d]: %s", read,
                  calendar.getErrorStr(read));
        return -1;
    }
    calendarType = calendar.getDataPtr()->calType;
    calendarBeginMonth = calendar.getDataPtr()->beginMonth;
    initialized = true;
    return 0;
}

int64_t AMExtendedPeriod::getPeriodStartTime(int64_t kind, int64_t t) {
    switch (kind) {
        case EXTENDED_RULE_WEEKLY: return getWeekStartTime(t);
        case EXTENDED_RULE_MONTHLY: return getMonthStartTime(t);
        case EXTENDED_RULE_QUARTERLY: return getQuarterStartTime(t);
        case EXTENDED_RULE_HALF_YEARLY: return getHalfYearStartTime(t);
        case EXTENDED_RULE_YEARLY: return getYearStartTime(t);
        default: return -1;
    }
}

// Local midnight of the latest weekStart weekday on or before t. The days go
// back on the calendar, not by 86400 seconds each, so that a week holding a
// daylight-saving change still begins on its weekday.
int64_t AMExtendedPeriod::getWeekStartTime(int64_t t) {
    std::tm parts = localMidnightParts(t);
    const int weekday = parts.tm_wday;
    parts.tm_mday += weekday < weekStart ? weekStart - weekday - 7 : weekStart - weekday;
    return amhx::retention::fromLocalParts(parts);
}

// Day monthStart of this month, or of the month before when t is earlier in
// the month; a month before without that day gives the first of this month.
int64_t AMExtendedPeriod::getMonthStartTime_Standard(int64_t t) {
    std::tm parts = localMidnightParts(t);
    if (parts.tm_mday >= monthStart) {
        parts.tm_mday = monthStart;
        return amhx::retention::fromLocalParts(parts);
    }
    parts.tm_mday = 1;
    const int64_t firstOfMonth = amhx::retention::fromLocalParts(parts);
    parts.tm_mday = monthStart;
    parts.tm_mon -= 1;
    return std::min(firstOfMonth, amhx::retention::fromLocalParts(parts));
}

int64_t AMExtendedPeriod::getQuarterStartTime_Standard(int64_t t) {
    std::tm parts = localMidnightParts(t);
    parts.tm_mon = parts.tm_mon / 3 * 3;
    parts.tm_mday = 1;
    return amhx::retention::fromLocalParts(parts);
}

// Years and half years begin with month yearStart (0 January), or with the
// calendar's begin month when yearStart is not above 0.
int64_t AMExtendedPeriod::getHalfYearStartTime_Standard(int64_t t) {
    const int begin = yearStart > 0 ? yearStart : calendarBeginMonth - 1;
    std::tm parts = localMidnightParts(t);
    parts.tm_mday = 1;
    const int month = parts.tm_mon;
    if (begin <= month)
        parts.tm_mon = month <= begin + 5 ? begin : begin + 6;
    else
        parts.tm_mon = month + 6 < begin ? begin - 12 : begin - 6;
    return amhx::retention::fromLocalParts(parts);
}

int64_t AMExtendedPeriod::getYearStartTime_Standard(int64_t t) {
    const int begin = yearStart > 0 ? yearStart : calendarBeginMonth - 1;
    std::tm parts = localMidnightParts(t);
    parts.tm_mday = 1;
    if (parts.tm_mon < begin) parts.tm_year -= 1;
    parts.tm_mon = begin;
    return amhx::retention::fromLocalParts(parts);
}
