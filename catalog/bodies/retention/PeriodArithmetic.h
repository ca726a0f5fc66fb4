#pragma once
// Calendar stepping of selection periods, shared by the procedures that move a
// period boundary back (ArchDecrementPeriod) and forward (ArchIncrementPeriod),
// so that the two stay exact inverses on the boundaries of a calendar.
#include <optional>

// Where the boundaries lie, per selection type, and how a step keeps them there:
//
// Hourly: boundaries are the anchor plus whole multiples of numPeriod hours of
// elapsed time, so a step is numPeriod x 3600 seconds and a daylight-saving
// change does not move them (the local hour of a boundary shifts by the change).
//
// Daily, weekly, monthly and n-th weekday: a step moves the local date and
// places the time of day again, converting back through LocalTime's fixed
// reading of skipped and repeated hours.
// - Daily boundaries with dayNumber 1 to 1440 lie dayNumber minutes after local
//   midnight (1440 being the next midnight), and the step puts the result
//   there: a boundary in the hour that the clocks skip lands after the gap that
//   day and back at its own minute on the next day, instead of drifting by the
//   change.
// - Daily boundaries with dayNumber 0, and weekly, monthly and n-th weekday
//   boundaries, lie at local midnight. The step keeps the wall-clock time of
//   day of the given time; a time at the start of its local day stays at the
//   start of the day (which is the end of the gap in zones whose clocks skip
//   midnight). Weekly steps keep the weekday of the given time: the cut-off
//   callers step back from any day with dayNumber 0.
// - Month-end rule: a monthly boundary lies on day dayNumber (1 to 31) of its
//   month, or on the month's last day when the month is shorter; stepping from
//   such a boundary lands on the boundary of the target month, so going forward
//   and back returns to the start (31 Jan -> 29 Feb 2024 -> 31 Jan). With
//   dayNumber outside 1 to 31 (the cut-off callers pass 0) the day of the given
//   time is kept, clamped to the target month's last day: 31 Mar back one
//   month is 29 Feb in a leap year, 28 Feb otherwise.
// - n-th weekday boundaries (dayNumber = 7 x week + weekday) lie on the first
//   such weekday of the month plus 7 x week days, and may run into the
//   following month; a step finds the month whose boundary the given date is
//   (a date that is none counts as lying in its own month) and moves from it.
// On every boundary a step forward and a step back undo each other.

namespace archmgr::catalog {

enum class PeriodDirection { back = -1, forward = 1 };

// Moves `period` (seconds since 1970) by numPeriod periods of the selection
// type in the given direction. Returns nothing for a selection type that has no
// calendar step (every N cycles, most recent, manual), for a daily dayNumber
// outside 0 to 1440 or a negative n-th weekday one, when the local-time
// conversion fails, or when the step leaves the range of a 64-bit time.
std::optional<long long> stepPeriod(long long period, int selectionType, int dayNumber,
                                    int numPeriod, PeriodDirection direction);

}  // namespace archmgr::catalog
