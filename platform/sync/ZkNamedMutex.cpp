#include "platform/sync/ZkNamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/files/PrivateFolder.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"

namespace {

// Longest encoded name that still leaves room for the suffix within NAME_MAX.
constexpr size_t kMaxEncodedName = 240;
// Pause between two attempts of a timed lock.
constexpr int64_t kRetryPauseMs = 10;

thread_local int t_held = 0;

[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// Opens the run folder, creating it (and the folders above) when missing,
// refusing anything but a real directory of ours that only we may use (0700)
// under folders that no one else can rename or replace, so that no one else
// can take, plant or swap lock files, nor move the folder aside while we hold
// a lock in it. The lock file is then opened relative to this handle.
int openRunDirectory() {
    std::string error;
    const int fd = zk::files::openOwnFolderOnSafePath(ZkNamedMutex::runDirectory(), 077, error);
    if (fd < 0) fail("ZkNamedMutex: the run folder cannot be used: " + error);
    return fd;
}

bool keptAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string ZkNamedMutex::runDirectory() {
    if (auto dir = zk::settings::get("Platform", "RUN_DIR"); dir && !dir->empty()) return *dir;
    const char* env = std::getenv("ARCHMGR_RUN_DIR");
    return env && *env ? env : "/tmp/archmgr/run";
}

std::string ZkNamedMutex::fileNameOf(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : name) {
        if (keptAsIs(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    if (encoded.size() > kMaxEncodedName) throw std::invalid_argument("ZkNamedMutex: name too long");
    return "mutex_" + encoded + ".lock";
}

ZkNamedMutex::ZkNamedMutex(const char* name) {
    std::string file = fileNameOf(name ? name : "");
    int dir = openRunDirectory();
    m_fd = ::openat(dir, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = errno;
    ::close(dir);
    errno = error;
    if (m_fd < 0) fail("ZkNamedMutex: cannot open " + file);
}

ZkNamedMutex::~ZkNamedMutex() {
    // Closing the file drops a lock still held.
    if (m_count > 0) --t_held;
    ::close(m_fd);
}

bool ZkNamedMutex::tryOnce() {
    if (m_count > 0) {
        ++m_count;
        return true;
    }
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;
        if (errno != EINTR) fail("ZkNamedMutex::lock");
    }
    m_count = 1;
    ++t_held;
    return true;
}

bool ZkNamedMutex::lock(int64_t milliseconds) {
    const uint64_t wait = milliseconds > 0 ? static_cast<uint64_t>(milliseconds) : 0;
    const uint64_t start = zk::seams::monotonicMillis();
    while (!tryOnce()) {
        uint64_t elapsed = zk::seams::monotonicMillis() - start;
        if (elapsed >= wait) return false;
        uint64_t left = wait - elapsed;
        zk::seams::sleepMillis(left < kRetryPauseMs ? left : kRetryPauseMs);
    }
    return true;
}

void ZkNamedMutex::lock() {
    if (m_count > 0) {
        ++m_count;
        return;
    }
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) fail("ZkNamedMutex::lock");
    }
    m_count = 1;
    ++t_held;
}

void ZkNamedMutex::unlock() {
    if (m_count == 0) return;
    if (--m_count > 0) return;
    ::flock(m_fd, LOCK_UN);
    --t_held;
}

int ZkNamedMutex::heldByThisThread() { return t_held; }
