#include "platform/log/LogSink.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/files/PrivateFolder.h"
#include "platform/log/EvDebug.h"
#include "platform/log/LogCapture.h"
#include "platform/log/LogLineFormat.h"
#include "platform/seams/Seams.h"
#include "platform/settings/KeptSetting.h"
#include "platform/sync/ThreadId.h"
#include "platform/settings/DataFolder.h"

namespace zk::log {
namespace {

struct OpenFile {
    int fd = -1;
    int64_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t checkedAtMillis = 0;  // when the path was last seen to name this file
};

// How long an open file is trusted to still be the file at its path: looking
// the path up for every line cost more than writing the line.
constexpr uint64_t kPathCheckMillis = 1000;

struct SinkState {
    std::mutex lock;
    std::vector<Capture*> captures;
    std::map<std::string, OpenFile> files;  // by path
    std::map<std::string, int> versions;    // by log name
};

SinkState& sink() {
    static SinkState s;
    return s;
}

int64_t maxFileBytes() {
    thread_local zk::settings::KeptSetting setting("Logging", "LOG_FILE_MAX_KB");
    const auto& text = setting.get();
    long long kb = text ? std::atoll(text->c_str()) : 0;
    return (kb > 0 ? kb : 10240) * 1024;
}

std::string versionPath(const std::string& path, int version) {
    return version == 0 ? path : path + "." + std::to_string(version);
}

void close(OpenFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

// A log that cannot be written says so once per path and reason, on the
// standard error: the log itself cannot carry it.
void reportOnce(const std::string& path, const std::string& error) {
    static std::set<std::string> reported;  // under the sink's lock
    if (reported.insert(path + "\n" + error).second)
        std::fprintf(stderr, "archmgr: the log %s is not written: %s\n", path.c_str(), error.c_str());
}

// Opens name in the log folder, which must be ours and closed to other users'
// writes; the file must be a regular file of ours. A link is not followed,
// and a FIFO or device put in the file's place is refused without waiting for
// a reader (the sink's lock is held meanwhile).
bool openInFolder(OpenFile& file, const std::string& folder, const std::string& name, std::string& error) {
    std::string ignored;
    zk::files::makePrivateFolders(folder, ignored);
    const int dir = zk::files::openOwnFolder(folder, 022, error);
    if (dir < 0) return false;
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    const int openError = errno;
    ::close(dir);
    if (fd < 0) {
        error = "cannot open " + name + ": " + std::strerror(openError);
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        error = name + " must be a regular file of this user";
        return false;
    }
    file.fd = fd;
    file.size = st.st_size;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    return true;
}

// Opens the file unless the open one is still the file at path: another
// process (or an operator) may have moved or removed it, and its size may
// have grown through other writers. The path is looked up again when the
// last look is a second old, and always before the file is rotated.
bool open(OpenFile& file, const std::string& folder, const std::string& name, bool checkNow) {
    const uint64_t now = zk::seams::monotonicMillis();
    if (file.fd >= 0 && !checkNow && now - file.checkedAtMillis < kPathCheckMillis) return true;
    const std::string path = folder + "/" + name;
    struct stat st{};
    if (file.fd >= 0 && ::stat(path.c_str(), &st) == 0 && st.st_dev == file.device && st.st_ino == file.inode) {
        file.size = st.st_size;
        file.checkedAtMillis = now;
        return true;
    }
    close(file);
    std::string error;
    if (openInFolder(file, folder, name, error)) {
        file.checkedAtMillis = now;
        return true;
    }
    reportOnce(path, error);
    return false;
}

// Shifts name.log to name.log.1 and so on, keeping maxVersions files in all.
void rotate(OpenFile& file, const std::string& path, int maxVersions) {
    close(file);
    int keep = std::max(maxVersions, 1);
    std::error_code ignored;
    std::filesystem::remove(versionPath(path, keep - 1), ignored);
    for (int v = keep - 2; v >= 0; --v) std::filesystem::rename(versionPath(path, v), versionPath(path, v + 1), ignored);
}

// The process id, read again only in a child after fork: asking the kernel
// for every line was a measurable part of the line's cost.
int processId() {
    static std::atomic<int> pid{[] {
        ::pthread_atfork(nullptr, nullptr, [] { pid.store(static_cast<int>(::getpid())); });
        return static_cast<int>(::getpid());
    }()};
    return pid.load();
}

// The time of the line, formatted once per second and thread.
const char* stamp() {
    thread_local time_t last = -1;
    thread_local char text[32];
    const time_t now = static_cast<time_t>(zk::seams::nowSeconds());
    if (now != last) {
        struct tm local{};
        localtime_r(&now, &local);
        std::strftime(text, sizeof(text), "%m/%d %H:%M:%S", &local);
        last = now;
    }
    return text;
}

// The line as the file gets it: never longer than a line may be, nor than the
// file's size limit, so that rotation keeps every file within it.
std::string fileText(const Line& line, int64_t limit) {
    char head[128];
    std::snprintf(head, sizeof(head), "%d %llx %s %lld ", processId(),
                  static_cast<unsigned long long>(GetCurrentThreadId()), stamp(), line.jobId);
    std::string text;
    text.reserve(std::strlen(head) + line.tag.size() + line.text.size() + 2);
    text.append(head).append(line.tag).append(" ").append(line.text);
    cutLine(text, std::min<size_t>(kMaxLogLineBytes + sizeof head, static_cast<size_t>(limit) - 1));
    text += '\n';
    return text;
}

}  // namespace

std::string logDirectory() {
    thread_local zk::settings::KeptSetting setting("Logging", "LOG_DIR");
    if (const auto& dir = setting.get()) return *dir;
    const char* env = std::getenv("ARCHMGR_LOG_DIR");
    return env && *env ? env : zk::settings::dataFolder() + "/log";
}

void writeLine(EvDebugFileInstance& instance, const std::string& logName, int maxVersions, const Line& line) {
    int64_t limit = maxFileBytes();
    std::string text = fileText(line, limit);
    const std::string folder = logDirectory();
    const std::string name = logName + ".log";
    const std::string path = folder + "/" + name;

    SinkState& s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    for (Capture* capture : s.captures) capture->add(line);
    instance.m_name = logName;
    instance.m_path = path;
    OpenFile& file = s.files[path];
    if (!open(file, folder, name, false)) return;
    const auto full = [&] { return file.size > 0 && file.size + static_cast<int64_t>(text.size()) > limit; };
    if (full() && open(file, folder, name, true) && full()) {
        rotate(file, path, maxVersions);
        if (!open(file, folder, name, true)) return;
    }
    ssize_t written = ::write(file.fd, text.data(), text.size());
    if (written <= 0) return;
    file.size += written;
    instance.m_bytes += written;
    ++instance.m_lines;
}

void raiseEvent(const Event& event) {
    SinkState& s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    for (Capture* capture : s.captures) capture->add(event);
}

int rememberedVersions(const std::string& logName) {
    SinkState& s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.versions.find(logName);
    return it == s.versions.end() ? 0 : it->second;
}

void rememberVersions(const std::string& logName, int versions) {
    SinkState& s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.versions[logName] = versions;
}

void attach(Capture* capture) {
    std::lock_guard<std::mutex> guard(sink().lock);
    sink().captures.push_back(capture);
}

void detach(Capture* capture) {
    std::lock_guard<std::mutex> guard(sink().lock);
    auto& list = sink().captures;
    list.erase(std::remove(list.begin(), list.end(), capture), list.end());
}

}  // namespace zk::log
