/*
 * Formats each message completely, then passes it with the operation and job id to the caller's
 * log or to one this object owns.
 */
#include "keys/providers/KeyLog.h"

#include <cstdarg>

KeyLog::KeyLog(long long jobId, int useLocalDebug, EvDebug* debug) : m_jobId(jobId), m_debug(useLocalDebug ? nullptr : debug) {
    if (!m_debug) {
        m_own = std::make_unique<EvDebug>();
        m_debug = m_own.get();
    }
}

void KeyLog::write(const char* operation, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The finished text goes out through "%s", so percent signs in it are not interpreted again.
    const std::string text = zk::log::vformat(format, args);
    va_end(args);
    m_debug->DebugJob(operation, m_jobId, "%s", text.c_str());
}

void KeyLog::writeAt(int level, const char* operation, const char* format, ...) {
    if (EvDebug::getDebugLevel() < level) return;
    va_list args;
    va_start(args, format);
    const std::string text = zk::log::vformat(format, args);
    va_end(args);
    m_debug->DebugJob(operation, m_jobId, "%s", text.c_str());
}
