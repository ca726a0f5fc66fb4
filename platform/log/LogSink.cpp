#include "platform/log/LogSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "platform/log/EvDebug.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"
#include "platform/sync/ThreadId.h"

namespace zk::log {
namespace {

struct SinkState {
    std::mutex lock;
    std::vector<Capture*> captures;
};

SinkState& sink() {
    static SinkState s;
    return s;
}

int64_t maxFileBytes() {
    auto text = zk::settings::get("Logging", "LOG_FILE_MAX_KB");
    long long kb = text ? std::atoll(text->c_str()) : 0;
    return (kb > 0 ? kb : 10240) * 1024;
}

std::string versionPath(const std::string& path, int version) {
    return version == 0 ? path : path + "." + std::to_string(version);
}

// Shifts name.log to name.log.1 and so on, keeping maxVersions files in all.
void rotate(EvDebugFileInstance& file, int maxVersions) {
    if (file.m_fd >= 0) ::close(file.m_fd);
    file.m_fd = -1;
    int keep = std::max(maxVersions, 1);
    std::error_code ignored;
    std::filesystem::remove(versionPath(file.m_path, keep - 1), ignored);
    for (int v = keep - 2; v >= 0; --v)
        std::filesystem::rename(versionPath(file.m_path, v), versionPath(file.m_path, v + 1), ignored);
}

bool openFile(EvDebugFileInstance& file, const std::string& logName) {
    if (file.m_fd >= 0 && file.m_name == logName) return true;
    if (file.m_fd >= 0) ::close(file.m_fd);
    std::error_code ignored;
    std::filesystem::create_directories(logDirectory(), ignored);
    file.m_name = logName;
    file.m_path = logDirectory() + "/" + logName + ".log";
    file.m_fd = ::open(file.m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    struct stat st{};
    file.m_size = (file.m_fd >= 0 && ::fstat(file.m_fd, &st) == 0) ? st.st_size : 0;
    return file.m_fd >= 0;
}

std::string stamp() {
    time_t now = static_cast<time_t>(zk::seams::nowSeconds());
    struct tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%m/%d %H:%M:%S", &local);
    return text;
}

}  // namespace

std::string logDirectory() {
    if (auto dir = zk::settings::get("Logging", "LOG_DIR")) return *dir;
    const char* env = std::getenv("ARCHMGR_LOG_DIR");
    return env && *env ? env : "/tmp/archmgr/log";
}

void writeLine(EvDebugFileInstance& file, const std::string& logName, int maxVersions, const Line& line) {
    char head[128];
    std::snprintf(head, sizeof(head), "%d %llx %s %lld ", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(GetCurrentThreadId()), stamp().c_str(), line.jobId);
    std::string text = head + line.tag + " " + line.text + "\n";

    SinkState& s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    for (Capture* capture : s.captures) capture->add(line);
    if (!openFile(file, logName)) return;
    if (file.m_size + static_cast<int64_t>(text.size()) > maxFileBytes() && file.m_size > 0) {
        rotate(file, maxVersions);
        if (!openFile(file, logName)) return;
    }
    ssize_t written = ::write(file.m_fd, text.data(), text.size());
    if (written > 0) file.m_size += written;
    ++file.m_lines;
}

void raiseEvent(const Event& event) {
    SinkState& s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    for (Capture* capture : s.captures) capture->add(event);
}

Capture::Capture() {
    std::lock_guard<std::mutex> guard(sink().lock);
    sink().captures.push_back(this);
}

Capture::~Capture() {
    std::lock_guard<std::mutex> guard(sink().lock);
    auto& list = sink().captures;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<Line> Capture::lines() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

std::vector<Event> Capture::events() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

bool Capture::contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

void Capture::clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
    m_events.clear();
}

void Capture::add(const Line& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.push_back(line);
}

void Capture::add(const Event& event) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(event);
}

}  // namespace zk::log
