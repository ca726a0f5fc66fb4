/*
 * Formats log lines and hands them to the log sink under the log name chosen by initialize(). The
 * printf-style methods pass through vwrite() or write(), which add the name, tag, job id and
 * version limit; the Lvl forms first compare their level with the process's. Process name and
 * debug level are shared by the whole process, while name, version limit and file belong to one
 * EvDebug.
 */
#include "platform/log/EvDebug.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/log/LogLineFormat.h"
#include "platform/log/LogSink.h"
#include "platform/settings/Settings.h"

namespace zk::log {

std::string vformat(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up the list it is given, and args is needed again for the second pass, so the
    // measuring pass works on a copy.
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0) return "";
    // The extra byte is for the terminating zero that vsnprintf writes: "job 7" needs 6 bytes, and
    // resize() then trims the text to 5.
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

EvDebug::EvDebug() : EvDebug(nullptr) {}

// Without a file the object creates one and deletes it in the destructor; a file passed in stays
// the caller's and must outlive this object.
EvDebug::EvDebug(EvDebugFileInstance* file) : m_file(file ? file : new EvDebugFileInstance), m_ownsFile(file == nullptr) {}

EvDebug::~EvDebug() {
    if (m_ownsFile) delete m_file;
}

namespace {
// "archmgr_%08X" of the id, without printf: every request names its log.
std::string defaultLogName(unsigned int logId) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string name = "archmgr_00000000";
    // Fills the name from its end, lowest four bits first: for 0x1A2F the digits F, 2, A and 1 go
    // in from the right, giving archmgr_00001A2F.
    for (size_t i = 0; i < 8; ++i) name[name.size() - 1 - i] = kDigits[(logId >> (4 * i)) & 0xF];
    return name;
}
}  // namespace

int EvDebug::initialize(unsigned int logId, long long, bool, const char* name) {
    m_name = name && *name ? name : defaultLogName(logId);
    // Looked up by m_name, so the name has to be settled first. A result of 0 leaves the present
    // limit in place.
    if (int remembered = zk::log::rememberedVersions(m_name)) m_maxVersions = remembered;
    m_initialized = true;
    return 0;
}

void EvDebug::setDefaultMaxVersion(int n) {
    // Until initialize() has run there is no settled name to remember the count under, so the call
    // does nothing.
    if (!m_initialized) return;
    m_maxVersions = std::max(n, 1);
    setDefaultVersionReg(m_maxVersions);
}

void EvDebug::setDefaultVersionReg(int n) { zk::log::rememberVersions(m_name, std::max(n, 1)); }

int EvDebug::getDebugLevel() {
    static zk::settings::OncePerProcess<int> level;
    return level.get([] {
        auto text = zk::settings::get("EventManager", "ARCHIVE_DEBUG_LEVEL");
        // A missing setting counts as 0, and so does text that atoi finds no number in; then only
        // lines of level 0 pass the level check.
        return text ? std::atoi(text->c_str()) : 0;
    });
}

namespace {

std::atomic<const char*> setProcessNameText{nullptr};

const char* programFileName() {
    static const std::string name = [] {
        char path[256] = {0};
        // readlink adds no terminating zero, so the string is built from the returned length.
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        std::string full = n > 0 ? std::string(path, static_cast<size_t>(n)) : "unknown";
        // For "unknown", which has no slash, find_last_of gives npos; adding 1 wraps to 0 and the
        // whole text is kept.
        return full.substr(full.find_last_of('/') + 1);
    }();
    return name.c_str();
}

}  // namespace

const char* EvDebug::getProcessName() {
    // Acquire pairs with the release store in setProcessName(), so a thread that sees the new
    // pointer also sees the text behind it.
    const char* name = setProcessNameText.load(std::memory_order_acquire);
    return name ? name : programFileName();
}

void EvDebug::setProcessName(const char* name) {
    // Every name set is kept: a reader on another thread may still hold an earlier one.
    static std::mutex keptMutex;
    // A deque does not move its elements when one is added at the end, so pointers handed out
    // earlier stay valid; a vector could move short strings and break them.
    static std::deque<std::string> kept;
    std::lock_guard<std::mutex> lock(keptMutex);
    // A null name is stored as an empty one, and getProcessName() then returns that, not the
    // program's file name.
    kept.emplace_back(name ? name : "");
    setProcessNameText.store(kept.back().c_str(), std::memory_order_release);
}

void EvDebug::write(const char* tag, long long jobId, const std::string& text) {
    zk::log::Line line{m_name, tag ? tag : "", jobId, text};
    zk::log::writeLine(*m_file, m_name, m_maxVersions, line);
}

void EvDebug::vwrite(const char* tag, long long jobId, const char* format, va_list args) {
    write(tag, jobId, zk::log::formatLine(format, args));
}

void EvDebug::debug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vwrite("", 0, format, args);
    va_end(args);
}

void EvDebug::Debug(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vwrite(tag, 0, format, args);
    va_end(args);
}

void EvDebug::DebugJob(const char* tag, long long jobId, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vwrite(tag, jobId, format, args);
    va_end(args);
}

void EvDebug::DebugLvl(const char* tag, int level, const char* format, ...) {
    // Checked before any formatting, so a skipped line costs little: at process level 3 a line of
    // level 2 is written and one of level 5 is not.
    if (getDebugLevel() < level) return;
    va_list args;
    va_start(args, format);
    vwrite(tag, 0, format, args);
    va_end(args);
}

void EvDebug::DebugJobLvl(const char* tag, int level, long long jobId, const char* format, ...) {
    if (getDebugLevel() < level) return;
    va_list args;
    va_start(args, format);
    vwrite(tag, jobId, format, args);
    va_end(args);
}

// Not subject to the debug level. The prefix is added after formatting, so it is never read as
// part of the format.
void EvDebug::Error(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(tag, 0, "ERROR: " + zk::log::formatLine(format, args));
    va_end(args);
}
