#pragma once
// The server's local time, as the standard retention calendar reckons it.
#include <cstdint>
#include <ctime>

namespace amhx::retention {

// The broken-down local time of t.
std::tm localParts(int64_t t);
// The moment of broken-down local parts, normalised (a month of -1 is
// December of the year before); the zone decides daylight saving.
int64_t fromLocalParts(std::tm parts);
// Local midnight of the day that holds t.
int64_t localMidnight(int64_t t);
// The start of the local clock hour that holds t.
int64_t localHourStart(int64_t t);
// The start of the local clock minute that holds t (only the seconds cleared).
int64_t localMinuteStart(int64_t t);

}  // namespace amhx::retention
