/*
 * Formats a printf-style message and writes it, with the caller's file and line in front, through
 * one EvDebug log that the first call sets up.
 */
#include "platform/log/log_error.h"

#include <cstdarg>

#include "platform/log/EvDebug.h"
#include "platform/log/LogLineFormat.h"

void log_error(const char* file, int line, const char* format, ...) {
    static EvDebug errors;
    static const bool ready = errors.initialize(0, 0, false, "archmgr_errors") == 0;
    (void)ready;
    va_list args;
    va_start(args, format);
    std::string text = zk::log::formatLine(format, args);
    va_end(args);
    errors.Error(file, "%s:%d %s", file, line, text.c_str());
}
