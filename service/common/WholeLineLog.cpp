/*
 * Formats a line into a fixed buffer, then logs it as an argument, so percent signs in it are not
 * interpreted again.
 */
#include "service/common/WholeLineLog.h"

#include <cstdio>

#include "platform/log/EvDebug.h"

namespace amhx::common {

void logWholeLine(EvDebug& log, const char* tag, const char* format, va_list args) {
    char line[2048];
    std::vsnprintf(line, sizeof line, format, args);
    if (tag)
        log.Debug(tag, "%s", line);
    else
        log.debug("%s", line);
}

}  // namespace amhx::common
