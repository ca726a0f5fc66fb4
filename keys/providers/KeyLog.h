#pragma once
// Where a key provider's lines go: with useLocalDebug set (or no log given),
// to a default log made for the operation, else to the caller's log; every
// line carries the operation's name and the job id.
#include <memory>

#include "platform/log/EvDebug.h"

class KeyLog {
public:
    KeyLog(long long jobId, int useLocalDebug, EvDebug* debug);

    void write(const char* operation, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Written only when the debug level ("EventManager"/"ARCHIVE_DEBUG_LEVEL") reaches level.
    void writeAt(int level, const char* operation, const char* format, ...) __attribute__((format(printf, 4, 5)));

private:
    long long m_jobId;
    EvDebug* m_debug;
    std::unique_ptr<EvDebug> m_own;
};
