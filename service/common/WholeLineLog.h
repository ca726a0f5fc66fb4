#pragma once
// A failure line printed whole before the log gets it: the log escapes
// control characters only in a line's arguments, so a line handed over as one
// "%s" argument has the tabs and line breaks of its format escaped as well.
#include <cstdarg>

class EvDebug;

namespace amhx::common {

// Logs the formatted line (at most 2047 bytes) under tag, or without a tag
// when tag is null.
void logWholeLine(EvDebug& log, const char* tag, const char* format, va_list args);

}  // namespace amhx::common
