// Period starts of a custom calendar, reckoned in the local time of client 2
// by the platform's CustomCalendar, and the conversions to and from that
// local time. A calendar that cannot answer falls back to the standard one.
#include <algorithm>
#include <ctime>

#include "Db/Cursor/ArchGetClientLocalToUTC.h"
#include "Db/Cursor/ArchGetUTCToClientLocal.h"
#include "platform/calendar/CustomCalendar.h"
#include "platform/db/DBResult.h"
#include "platform/db/ZKDBDataType.h"
#include "platform/log/EvEvent.h"
#include "platform/seams/Seams.h"
#include "retention/extended/AMExtendedPeriod.h"

namespace {

constexpr int kCalendarClient = 2;
constexpr int64_t kDay = 86400;

bool isStandard(int calendarType) { return calendarType == 1 || calendarType == 2; }

// Local starts of the custom periods holding a local time.
struct CustomStarts {
    int64_t month = 0;
    int64_t year = 0;
    int64_t halfYear = 0;
    int64_t quarter = 0;
};

int customStarts(int64_t local, int calendarId, CustomStarts& starts) {
    int64_t unused5 = 0;
    int64_t unused6 = 0;
    return CustomCalendar().getStartDayTime(local, calendarId, starts.month, starts.year, starts.halfYear,
                                            starts.quarter, unused5, unused6, nullptr);
}

// The server's offset as the difference that the conversions take off a UTC
// time: the current moment broken down as UTC and read back as local time.
int64_t serverOffsetDifference() {
    const auto now = static_cast<time_t>(zk::seams::nowSeconds());
    std::tm parts{};
    gmtime_r(&now, &parts);
    return static_cast<int64_t>(mktime(&parts)) - static_cast<int64_t>(now);
}

// The one row of a conversion cursor, or the fallback after logging the
// failure's text before "Error [code]: database text".
template <class Cursor, class Value>
int64_t converted(int64_t t, int client, const char* failure, Value value, int64_t fallback) {
    Cursor cursor(nullptr);
    cursor.setIsolationType(4);
    cursor.setValues(zkcast::d(t), client);
    const int rc = getOneRow(&cursor, false, -1, 0);
    if (rc == zk::db::DB_OK) return (*cursor.getDataPtr()).*value;
    EvEvent().Debug("AMExtendedPeriod::convertTime", "%s Error [%d]: %s", failure, rc, cursor.getErrorStr(rc));
    return fallback;
}

// The UTC start of the custom quarter or half year holding t, the standard
// form's start when the calendar cannot answer, or -1 after logging.
int64_t customStartAsIs(AMExtendedPeriod& self, int calendarId, int64_t t, int64_t CustomStarts::*period,
                        int64_t (AMExtendedPeriod::*standard)(int64_t), const char* tag) {
    CustomStarts starts;
    const int rc = customStarts(self.ConvertUTCToClientLocalTime(t, kCalendarClient), calendarId, starts);
    if (rc == CustomCalendar::kCannotAnswer) return (self.*standard)(t);
    if (rc != 0) {
        EvEvent().Debug(tag, "Failed for jobStartTime [%d]!", zkcast::d(t));
        return -1;
    }
    return self.ConvertClientLocalToUTCTime(starts.*period, kCalendarClient);
}

}  // namespace

int64_t AMExtendedPeriod::ConvertUTCToClientLocalTime(int64_t t, int client) {
    const int64_t fallback = t - serverOffsetDifference();
    return converted<ArchGetUTCToClientLocal>(t, client, "FAILED TO CONVERT UTC TO CLIENT LOCAL TIME --",
                                              &ArchGetUTCToClientLocal_t::LocalTime_out, fallback);
}

int64_t AMExtendedPeriod::ConvertClientLocalToUTCTime(int64_t t, int client) {
    const int64_t fallback = t + serverOffsetDifference();
    return converted<ArchGetClientLocalToUTC>(t, client,
                                              "FAILED TO CONVERT CLIENT LOCAL TIME TO UTC TIME--",
                                              &ArchGetClientLocalToUTC_t::UTCTime_out, fallback);
}

int64_t AMExtendedPeriod::getMonthStartTime(int64_t t) {
    constexpr const char* kTag = "AMExtendedPeriod::getMonthStartTime";
    if (isStandard(calendarType)) return getMonthStartTime_Standard(t);
    const int64_t local = ConvertUTCToClientLocalTime(t, kCalendarClient);
    CustomStarts starts;
    int rc = customStarts(local, calendarId, starts);
    if (rc == CustomCalendar::kCannotAnswer) return getMonthStartTime_Standard(t);
    if (rc != 0) {
        EvEvent().Debug(kTag, "Failed for UTC time [%ld]!", local);
        return -1;
    }
    const int64_t start = ConvertClientLocalToUTCTime(starts.month, kCalendarClient);
    if (monthStart == 1) return start;
    const int64_t shift = (monthStart - 1) * kDay;
    if (start + shift < t) return start + shift;
    // t lies before this month's shifted start: the month began at the
    // shifted start of the month before, though never after this month's start.
    const int64_t lastDayBefore = starts.month - kDay;
    rc = customStarts(lastDayBefore, calendarId, starts);
    if (rc == CustomCalendar::kCannotAnswer) return getMonthStartTime_Standard(t);
    if (rc != 0) {
        EvEvent().Debug(kTag, "Failed for UTC time [%ld]!", lastDayBefore);
        return -1;
    }
    return std::min(start, ConvertClientLocalToUTCTime(starts.month, kCalendarClient) + shift);
}

int64_t AMExtendedPeriod::getQuarterStartTime(int64_t t) {
    if (isStandard(calendarType)) return getQuarterStartTime_Standard(t);
    return customStartAsIs(*this, calendarId, t, &CustomStarts::quarter,
                           &AMExtendedPeriod::getQuarterStartTime_Standard, "AMExtendedPeriod::getQuarterStartTime");
}

int64_t AMExtendedPeriod::getHalfYearStartTime(int64_t t) {
    if (isStandard(calendarType)) return getHalfYearStartTime_Standard(t);
    return customStartAsIs(*this, calendarId, t, &CustomStarts::halfYear,
                           &AMExtendedPeriod::getHalfYearStartTime_Standard, "AMExtendedPeriod::getHalfYearStartTime");
}

int64_t AMExtendedPeriod::getYearStartTime(int64_t t) {
    constexpr const char* kTag = "AMExtendedPeriod::getYearStartTime";
    if (isStandard(calendarType)) return getYearStartTime_Standard(t);
    const int64_t local = ConvertUTCToClientLocalTime(t, kCalendarClient);
    CustomStarts starts;
    const int rc = customStarts(local, calendarId, starts);
    if (rc == CustomCalendar::kCannotAnswer) return getYearStartTime_Standard(t);
    if (rc != 0) {
        EvEvent().Debug(kTag, "Failed for UTC time [%d]!", zkcast::d(local));
        return -1;
    }
    const int64_t start = ConvertClientLocalToUTCTime(starts.year, kCalendarClient);
    if (start > t) {
        EvEvent().Debug(kTag, "Error: startYearDay [%d] > jobStartTime [%d]!", zkcast::d(start), zkcast::d(t));
        return -1;
    }
    return start;
}
