#pragma once
// Local wall-clock time of the server's zone for the calendar bodies, with one
// fixed reading of the hours that daylight-saving changes skip or repeat, so
// that a wall time gives the same instant on every call.
#include <ctime>
#include <optional>

namespace archmgr::catalog {

// The local broken-down time of t; nothing when it is out of range.
std::optional<std::tm> toLocal(long long t);

// The instant of a local wall time (fields may be out of range; they are
// normalised as a calendar would). A wall time that the clocks skip is read
// with the offset in force before the change, so it lands as much later as
// the clocks jumped (02:30 on the day Berlin starts summer time is 03:30
// summer time). A wall time that occurs twice is its first occurrence.
// Nothing when the time is out of range.
std::optional<long long> fromLocal(std::tm wall);

// The first instant of the local day of the date in `date` (its time of day
// is ignored): local midnight, or the end of the gap when the clocks skip it.
std::optional<long long> startOfLocalDay(std::tm date);

// Weekday (0 Sunday) of a calendar date, fields normalised; no zone involved.
int weekdayOf(int tmYear, int month0, int mday);

}  // namespace archmgr::catalog
