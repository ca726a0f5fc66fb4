/*
 * Builds the operator's description of a selection calendar and appends it to the caller's text.
 * Types without a period get a fixed sentence. For the others the period text is made first, and
 * the flags then choose the first-full or last-full wording around it.
 */
#include "retention/PickerPropertyText.h"

#include <cstdio>

#include "retention/PickerPeriods.h"

namespace retention::picker {
namespace {

constexpr int kEveryCycles = 1;
constexpr int kMostRecent = 8;
constexpr int kManual = 9;
constexpr int kLastFull = 0x1000;
constexpr int kWaitForPeriodEnd = 0x2000;

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The name of a weekday; a number outside 0 to 6 (a row stored unchecked) is
// printed as it stands.
std::string weekday(int day) { return day >= 0 && day <= 6 ? kWeekdays[day] : std::to_string(day); }

// The period text of a time-based type; empty for the others.
std::string periodText(int type, int numPeriod, int dayNumber) {
    // Large enough for the longest sentence below; snprintf would cut a longer one short.
    char text[160];
    switch (type) {
    case kWeekly:
        std::snprintf(text, sizeof text, "%d week(s). Week starts on %s.", numPeriod, weekday(dayNumber).c_str());
        break;
    case kDaily:
        // dayNumber is the minute of the day: 570 gives " 9:30". The %2d pads with a space, so 545
        // prints as " 9: 5".
        std::snprintf(text, sizeof text, "%d day(s). Day starts on %2d:%2d.", numPeriod, dayNumber / 60,
                      dayNumber % 60);
        break;
    case kMonthly:
        std::snprintf(text, sizeof text, "%d month(s). Month starts on %d.", numPeriod, dayNumber);
        break;
    case kNthWeekday:
        // dayNumber packs two values, the week times seven plus the weekday: 16 gives 2 and 2,
        // printed as "2th Tuesday".
        std::snprintf(text, sizeof text, "%d month(s). Month starts on %dth %s.", numPeriod, dayNumber / 7,
                      weekday(dayNumber % 7).c_str());
        break;
    case kHourly:
        std::snprintf(text, sizeof text, "%d hours(s). Day starts on %2d:%2d.", numPeriod, dayNumber / 60,
                      dayNumber % 60);
        break;
    default:
        // The empty string tells appendPropertyText to leave the caller's text unchanged.
        return "";
    }
    return text;
}

}  // namespace

void appendPropertyText(std::string& text, int type, int numPeriod, int dayNumber, int flags) {
    if (type == kEveryCycles) {
        char cycles[64];
        std::snprintf(cycles, sizeof cycles, "Full backup for every %d cycle(s).", numPeriod);
        text += cycles;
        return;
    }
    if (type == kMostRecent) {
        text += "Most recent full backups when Auxiliary Copy starts.";
        return;
    }
    if (type == kManual) {
        text += "Manually select full backups.";
        return;
    }
    const std::string period = periodText(type, numPeriod, dayNumber);
    if (period.empty()) return;
    // The wait flag matters only together with the last-full flag; without the latter it is
    // ignored.
    if (!(flags & kLastFull)) {
        text += "First full backup in every " + period;
        return;
    }
    text += "Last full backup in every " + period;
    text += (flags & kWaitForPeriodEnd)
                ? " Wait until the current period is over before selecting a backup for this time period."
                : " Select most recent job if there are no more full backup schedules in current time period.";
}

}  // namespace retention::picker
