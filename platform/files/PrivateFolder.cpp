#include "platform/files/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zk::files {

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
    struct stat st{};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & refused) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = "the folder " + path + " (mode " + mode + ", owner " + std::to_string(st.st_uid) +
                ") must belong to this user (" + std::to_string(::geteuid()) + ")" +
                ((refused & 044) ? " and be private (mode 0700)" : " and others must not write to it");
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

}  // namespace zk::files
