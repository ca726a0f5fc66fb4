// The rule text of a selection calendar as operators see it.
#include "platform/log/EvDebug.h"
#include "retention/AMSelectiveCopy.h"

namespace {

constexpr int kLastFull = 0x1000;
constexpr int kWaitForPeriodEnd = 0x2000;

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A day number outside the week (a row not written through verification)
// names no weekday.
const char* weekdayName(int day) { return day >= 0 && day < 7 ? kWeekdays[day] : ""; }

// The text of one period of a calendar type, or nothing for a type without periods.
bool periodText(int type, int numPeriod, int dayNumber, std::string& text) {
    // Each case reads dayNumber differently, as a weekday, a minute of the day, a day of the month
    // or a packed week and weekday, so it has no meaning without the type.
    switch (type) {
        case 2: text = zk::log::format("%d week(s). Week starts on %s.", numPeriod, weekdayName(dayNumber)); return true;
        case 3:
            // Minutes since midnight split into hours and minutes: 1350 prints as "22:30".
            text = zk::log::format("%d day(s). Day starts on %2d:%2d.", numPeriod, dayNumber / 60, dayNumber % 60);
            return true;
        case 4: text = zk::log::format("%d month(s). Month starts on %d.", numPeriod, dayNumber); return true;
        case 6:
            // Quotient and remainder by seven: 22 gives 3 and 1, printed as "3th Monday".
            text = zk::log::format("%d month(s). Month starts on %dth %s.", numPeriod, dayNumber / 7,
                                   weekdayName(dayNumber % 7));
            return true;
        case 10:
            text = zk::log::format("%d hours(s). Day starts on %2d:%2d.", numPeriod, dayNumber / 60, dayNumber % 60);
            return true;
        default: return false;
    }
}

}  // namespace

// Appends to text and does not clear it, so what the caller put there stays in front.
int AMSelectiveCopy::getString(std::string& text, int copyFlags) const {
    // Without a loaded calendar the row must not be described; the status is returned as the
    // result and text is left alone.
    if (m_status != kHoldsCalendar) return m_status;
    switch (m_row.type) {
        case 1: text += zk::log::format("Full backup for every %d cycle(s).", m_row.numPeriod); return 0;
        case 8: text += "Most recent full backups when Auxiliary Copy starts."; return 0;
        case 9: text += "Manually select full backups."; return 0;
        default: break;
    }
    std::string period;
    // A type without a period text is no error: nothing is appended and the result is 0.
    if (!periodText(m_row.type, m_row.numPeriod, m_row.dayNumber, period)) return 0;
    // The flags come from the copy and not from the row, so the caller must pass those of the copy
    // being described.
    if (!(copyFlags & kLastFull)) {
        text += "First full backup in every " + period;
        return 0;
    }
    text += "Last full backup in every " + period;
    text += (copyFlags & kWaitForPeriodEnd)
                ? " Wait until the current period is over before selecting a backup for this time period."
                : " Select most recent job if there are no more full backup schedules in current time period.";
    return 0;
}
