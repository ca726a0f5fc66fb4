/*
 * Converts between epoch seconds and the server's local broken-down time, and finds the start of a
 * day, hour or minute by clearing the smaller fields.
 */
#include "retention/LocalTime.h"

namespace amhx::retention {

std::tm localParts(int64_t t) {
    const auto when = static_cast<time_t>(t);
    std::tm parts{};
    localtime_r(&when, &parts);
    return parts;
}

int64_t fromLocalParts(std::tm parts) {
    // The flag in parts may belong to another hour, across a daylight saving change; -1 makes
    // mktime work it out afresh.
    parts.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&parts));
}

int64_t localMidnight(int64_t t) {
    std::tm parts = localParts(t);
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    return fromLocalParts(parts);
}

int64_t localHourStart(int64_t t) {
    std::tm parts = localParts(t);
    parts.tm_min = 0;
    parts.tm_sec = 0;
    return fromLocalParts(parts);
}

int64_t localMinuteStart(int64_t t) {
    std::tm parts = localParts(t);
    parts.tm_sec = 0;
    return fromLocalParts(parts);
}

}  // namespace amhx::retention
