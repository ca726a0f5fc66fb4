#include "platform/log/EvDebug.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/log/LogSink.h"
#include "platform/settings/Settings.h"

namespace {
std::atomic<int> g_defaultVersions{10};
}

namespace zk::log {

std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0) return "";
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(size));
    return text;
}

std::string format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

}  // namespace zk::log

EvDebugFileInstance::EvDebugFileInstance() = default;

EvDebugFileInstance::~EvDebugFileInstance() {
    if (m_fd >= 0) ::close(m_fd);
}

EvDebug::EvDebug() : m_file(new EvDebugFileInstance), m_ownsFile(true), m_maxVersions(g_defaultVersions), m_name("archmgr") {}

EvDebug::EvDebug(EvDebugFileInstance* file)
    : m_file(file ? file : new EvDebugFileInstance), m_ownsFile(file == nullptr), m_maxVersions(g_defaultVersions),
      m_name("archmgr") {}

EvDebug::~EvDebug() {
    if (m_ownsFile) delete m_file;
}

int EvDebug::initialize(unsigned int logId, long long, bool, const char* name) {
    if (name && *name) {
        m_name = name;
    } else {
        char text[32];
        std::snprintf(text, sizeof(text), "archmgr_%08X", logId);
        m_name = text;
    }
    m_initialized = true;
    return 0;
}

void EvDebug::setDefaultMaxVersion(int n) {
    if (!m_initialized) return;
    m_maxVersions = n;
    setDefaultVersionReg(n);
}

void EvDebug::setDefaultVersionReg(int n) { g_defaultVersions = n; }

int EvDebug::getDebugLevel() const {
    auto text = zk::settings::get("EventManager", "ARCHIVE_DEBUG_LEVEL");
    return text ? std::atoi(text->c_str()) : 0;
}

const char* EvDebug::getProcessName() {
    static const std::string name = [] {
        char path[256] = {0};
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        std::string full = n > 0 ? std::string(path, static_cast<size_t>(n)) : "unknown";
        return full.substr(full.find_last_of('/') + 1);
    }();
    return name.c_str();
}

void EvDebug::write(const char* tag, long long jobId, const std::string& text) {
    zk::log::Line line{m_name, tag ? tag : "", jobId, text};
    zk::log::writeLine(*m_file, m_name, m_maxVersions, line);
}

#define EVDEBUG_FORMAT_ARGS(last, out) \
    va_list args;                      \
    va_start(args, last);              \
    std::string out = zk::log::vformat(format, args); \
    va_end(args)

void EvDebug::debug(const char* format, ...) {
    EVDEBUG_FORMAT_ARGS(format, text);
    write("", 0, text);
}

void EvDebug::Debug(const char* tag, const char* format, ...) {
    EVDEBUG_FORMAT_ARGS(format, text);
    write(tag, 0, text);
}

void EvDebug::DebugJob(const char* tag, long long jobId, const char* format, ...) {
    EVDEBUG_FORMAT_ARGS(format, text);
    write(tag, jobId, text);
}

void EvDebug::DebugLvl(const char* tag, int level, const char* format, ...) {
    if (getDebugLevel() < level) return;
    EVDEBUG_FORMAT_ARGS(format, text);
    write(tag, 0, text);
}

void EvDebug::Error(const char* tag, const char* format, ...) {
    EVDEBUG_FORMAT_ARGS(format, text);
    write(tag, 0, "ERROR: " + text);
}
