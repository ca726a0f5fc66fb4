/*
 * Turns a calendar's type, unit count, day number and flags into an English sentence appended to
 * the caller's string. Types 1, 8 and 9 have sentences of their own; for the others a helper
 * builds the phrase for one period, and the flags decide whether "First" or "Last full backup in
 * every" goes before it. A type without a phrase leaves the string unchanged. No state is kept
 * between calls.
 */
#include "retention/selective/SelectionRuleText.h"

#include "catalog/values/SelectionRules.h"
#include "platform/log/EvDebug.h"

namespace amhx::retention {
namespace {

using archmgr::catalog::values::kLastFull;
using archmgr::catalog::values::kWaitForPeriodEnd;

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string weekdayName(int day, UnknownWeekday unknown) {
    // The range test guards the array index, since the day can come from an unverified row. Day 9
    // gives "9" or an empty name, as the caller chose.
    if (day >= 0 && day < 7) return kWeekdays[day];
    return unknown == UnknownWeekday::number ? std::to_string(day) : std::string();
}

// The text of one period of a calendar type, or nothing for a type without periods.
bool periodText(int type, int numPeriod, int dayNumber, UnknownWeekday unknown, bool minuteClock, std::string& text) {
    if (!minuteClock && type == 3) {
        text = zk::log::format("%d day(s).", numPeriod);
        return true;
    }
    if (!minuteClock && type == 10) return false;
    switch (type) {
        case 2:
            text = zk::log::format("%d week(s). Week starts on %s.", numPeriod, weekdayName(dayNumber, unknown).c_str());
            return true;
        case 3:
            // The day number counts minutes after midnight: 510 gives 510 / 60 = 8 and 510 % 60 =
            // 30, shown as " 8:30".
            text = zk::log::format("%d day(s). Day starts on %2d:%2d.", numPeriod, dayNumber / 60, dayNumber % 60);
            return true;
        case 4: text = zk::log::format("%d month(s). Month starts on %d.", numPeriod, dayNumber); return true;
        case 6:
            // The day number packs two values, the occurrence times 7 plus the weekday: 16 gives
            // occurrence 2 and weekday 2, Tuesday.
            text = zk::log::format("%d month(s). Month starts on %dth %s.", numPeriod, dayNumber / 7,
                                   weekdayName(dayNumber % 7, unknown).c_str());
            return true;
        case 10:
            text = zk::log::format("%d hours(s). Day starts on %2d:%2d.", numPeriod, dayNumber / 60, dayNumber % 60);
            return true;
        default: return false;
    }
}

}  // namespace

void appendSelectionRule(std::string& text, int type, int numPeriod, int dayNumber, int flags,
                         UnknownWeekday unknownWeekday, bool minuteClock) {
    switch (type) {
        case 1: text += zk::log::format("Full backup for every %d cycle(s).", numPeriod); return;
        case 8: text += "Most recent full backups when Auxiliary Copy starts."; return;
        case 9: text += "Manually select full backups."; return;
        default: break;
    }
    std::string period;
    if (!periodText(type, numPeriod, dayNumber, unknownWeekday, minuteClock, period)) return;
    // The wait flag matters only together with the last-full flag: 0x2000 alone still gives the
    // "First" text, while 0x3000 gives "Last" with the wait sentence.
    if (!(flags & kLastFull)) {
        text += "First full backup in every " + period;
        return;
    }
    text += "Last full backup in every " + period;
    text += (flags & kWaitForPeriodEnd)
                ? " Wait until the current period is over before selecting a backup for this time period."
                : " Select most recent job if there are no more full backup schedules in current time period.";
}

}  // namespace amhx::retention
