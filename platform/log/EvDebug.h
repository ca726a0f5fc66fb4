#pragma once
// Debug logs of the platform. A log writes to <log folder>/<name>.log, where
// the folder is setting "Logging"/"LOG_DIR", else $ARCHMGR_LOG_DIR, else
// $HOME/.local/share/archmgr/log. A file that would pass "Logging"/"LOG_FILE_MAX_KB"
// (default 10240) is shifted to .1, .2, ... keeping the log's maximum number
// of versions (default 10). The caller's values are written with their control
// characters escaped and a line is cut at a fixed length
// (platform/log/LogLineFormat.h). Tests read lines through zk::log::Capture
// (platform/log/LogCapture.h).
#include <cstdarg>
#include <cstdint>
#include <string>

// The record of the file a log writes through: its name, path, and the lines
// and bytes written through this record. Several logs may share one.
class EvDebugFileInstance {
public:
    EvDebugFileInstance() = default;
    EvDebugFileInstance(const EvDebugFileInstance&) = delete;
    EvDebugFileInstance& operator=(const EvDebugFileInstance&) = delete;

    std::string m_name;
    std::string m_path;
    int64_t m_lines = 0;
    int64_t m_bytes = 0;
};

class EvDebug {
public:
    static constexpr int kDefaultMaxVersions = 10;

    EvDebug();
    explicit EvDebug(EvDebugFileInstance* file);
    virtual ~EvDebug();
    EvDebug(const EvDebug&) = delete;
    EvDebug& operator=(const EvDebug&) = delete;

    // Names the log "archmgr_<logId in 8 hex digits>" (or name when not empty)
    // and takes the number of versions last set for that name, if any.
    // A log that is never initialised writes to "archmgr.log".
    int initialize(unsigned int logId, long long reserved, bool flag, const char* name);
    bool isInitialized() const { return m_initialized; }
    const std::string& logName() const { return m_name; }

    // When initialised: the number of file versions this log keeps (at least 1),
    // remembered for later logs of the same name; otherwise does nothing.
    void setDefaultMaxVersion(int n);
    void setDefaultVersionReg(int n);
    int maxVersions() const { return m_maxVersions; }

    // The debug level: setting "EventManager"/"ARCHIVE_DEBUG_LEVEL", default 0,
    // read once per process.
    static int getDebugLevel();
    // The name of the hosting process ("zkd", "RuderAdurare", ...): the one the
    // host set, else the file name of the running program. Names once set stay
    // valid for the life of the process, so callers may keep the pointer.
    static const char* getProcessName();
    static void setProcessName(const char* name);

    void debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Debug(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void DebugJob(const char* tag, long long jobId, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Written only when the debug level reaches level.
    void DebugLvl(const char* tag, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void DebugJobLvl(const char* tag, int level, long long jobId, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void Error(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

protected:
    void write(const char* tag, long long jobId, const std::string& text);
    void vwrite(const char* tag, long long jobId, const char* format, va_list args);

private:
    EvDebugFileInstance* m_file;
    bool m_ownsFile;
    bool m_initialized = false;
    int m_maxVersions = kDefaultMaxVersions;
    std::string m_name = "archmgr";
};

namespace zk::log {
// printf into a std::string.
std::string vformat(const char* format, va_list args);
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace zk::log
