#pragma once
// Debug logs of the platform. Lines go to files under the log folder
// (setting "Logging"/"LOG_DIR", else $ARCHMGR_LOG_DIR, else /tmp/archmgr/log),
// rotated when a file passes "Logging"/"LOG_FILE_MAX_KB" (default 10240) and
// kept to the log's maximum number of versions. Tests read lines through
// zk::log::Capture (platform/log/LogCapture.h).
#include <cstdarg>
#include <cstdint>
#include <string>

// The log-file record that a log writes through; several logs may share one.
class EvDebugFileInstance {
public:
    EvDebugFileInstance();
    ~EvDebugFileInstance();
    EvDebugFileInstance(const EvDebugFileInstance&) = delete;
    EvDebugFileInstance& operator=(const EvDebugFileInstance&) = delete;

    int m_fd = -1;
    int m_flagA = 1;
    int m_flagB = 1;
    int64_t m_size = 0;
    int64_t m_lines = 0;
    std::string m_name;
    std::string m_path;
};

class EvDebug {
public:
    EvDebug();
    explicit EvDebug(EvDebugFileInstance* file);
    virtual ~EvDebug();
    EvDebug(const EvDebug&) = delete;
    EvDebug& operator=(const EvDebug&) = delete;

    // Names the log after its id (or name when not empty) and opens it.
    int initialize(unsigned int logId, long long reserved, bool flag, const char* name);
    bool isInitialized() const { return m_initialized; }
    const std::string& logName() const { return m_name; }

    // When initialised: the number of file versions this log keeps.
    void setDefaultMaxVersion(int n);
    static void setDefaultVersionReg(int n);
    int maxVersions() const { return m_maxVersions; }

    // The debug level: setting "EventManager"/"ARCHIVE_DEBUG_LEVEL", default 0.
    int getDebugLevel() const;
    static const char* getProcessName();

    void debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Debug(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void DebugJob(const char* tag, long long jobId, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Written only when the debug level reaches level.
    void DebugLvl(const char* tag, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void Error(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

protected:
    void write(const char* tag, long long jobId, const std::string& text);

private:
    EvDebugFileInstance* m_file;
    bool m_ownsFile;
    bool m_initialized = false;
    int m_maxVersions;
    std::string m_name;
};

namespace zk::log {
// printf into a std::string.
std::string vformat(const char* format, va_list args);
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace zk::log
