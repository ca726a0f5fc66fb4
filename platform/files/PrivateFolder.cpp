#include "platform/files/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace zk::files {
namespace {

std::string modeAndOwner(const struct stat& st) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("(mode ") + mode + ", owner " + std::to_string(st.st_uid) + ")";
}

// Checks the open folder fd of path as openOwnFolder does; closes it when it fails.
bool ownFolder(int fd, const std::string& path, mode_t refused, std::string& error) {
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & refused) == 0) return true;
    error = "the folder " + path + " " + modeAndOwner(st) + " must belong to this user (" +
            std::to_string(::geteuid()) + ")" +
            ((refused & 044) ? " and be private (mode 0700)" : " and others must not write to it");
    ::close(fd);
    errno = EPERM;
    return false;
}

// A folder on the way to one in use: no one but this user and root may rename
// or replace what it holds. In a sticky folder (such as /tmp) others may add
// entries but not rename ours.
bool safeAbove(int fd, const std::string& path, const std::string& below, std::string& error) {
    struct stat st{};
    const bool read = ::fstat(fd, &st) == 0;
    const bool trusted = st.st_uid == ::geteuid() || st.st_uid == 0;
    const bool othersCannotRename = (st.st_mode & 022) == 0 || (st.st_mode & S_ISVTX) != 0;
    if (read && trusted && othersCannotRename) return true;
    error = "the folder " + path + " " + modeAndOwner(st) + " above " + below + " must belong to this user (" +
            std::to_string(::geteuid()) + ") or root, and others must not write to it unless it is sticky";
    errno = EPERM;
    return false;
}

// Opens the folder name inside at (never through a link), making it with mode
// 0700 first when it is missing.
int openOrMake(int at, const std::string& name) {
    const bool made = ::mkdirat(at, name.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) return -1;
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && made) ::fchmod(fd, 0700);  // the umask may have taken bits away
    return fd;
}

}  // namespace

bool makePrivateFolders(const std::string& path, std::string& error) {
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (!folder.empty() && folder.back() != '/') {
            if (::mkdir(folder.c_str(), 0700) == 0) {
                ::chmod(folder.c_str(), 0700);  // the umask may have taken bits away
            } else if (errno != EEXIST) {
                error = "cannot create the folder " + folder + ": " + std::strerror(errno);
                return false;
            }
        }
        if (end == std::string::npos) return true;
    }
}

int openOwnFolder(const std::string& path, mode_t refused, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the folder " + path + " (a link is not followed): " + std::strerror(errno);
        return -1;
    }
    return ownFolder(fd, path, refused, error) ? fd : -1;
}

int openOwnFolderOnSafePath(const std::string& path, mode_t refused, std::string& error) {
    std::error_code failed;
    const std::string absolute = std::filesystem::absolute(path, failed).string();
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (failed || fd < 0) {
        error = "cannot find the folder " + path + ": " + (failed ? failed.message() : std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return -1;
    }
    std::string walked = "/";
    for (size_t start = 1, end = 0; end != std::string::npos; start = end + 1) {
        end = absolute.find('/', start);
        const std::string name = absolute.substr(start, end - start);
        if (name.empty() || name == ".") continue;
        if (!safeAbove(fd, walked, absolute, error)) {
            ::close(fd);
            return -1;
        }
        const int next = openOrMake(fd, name);
        const int reason = errno;
        ::close(fd);
        walked += (walked.back() == '/' ? "" : "/") + name;
        if (next < 0) {
            error = "cannot open the folder " + walked + " (a link is not followed): " + std::strerror(reason);
            errno = reason;
            return -1;
        }
        fd = next;
    }
    return ownFolder(fd, absolute, refused, error) ? fd : -1;
}

}  // namespace zk::files
