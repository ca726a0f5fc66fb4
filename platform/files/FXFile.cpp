/*
 * Reads, writes and removes whole files through POSIX descriptors and hands failures back as errno
 * values or a COxError. Both readers open and check in their own way, then share readOpen for the
 * size limit and the loop. Writing goes through writeAll and is flushed with fsync before success
 * is reported.
 */
#include "platform/files/FXFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // write may take just part of the data, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int readOpen(int fd, size_t maxBytes, std::string& content) {
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        // Tested before appending: with maxBytes 10, a file of 10 bytes passes and one of 11 gives
        // EFBIG. The caller's content is replaced only after a complete read.
        if (text.size() + static_cast<size_t>(n) > maxBytes) return EFBIG;
        text.append(buffer, static_cast<size_t>(n));
    }
    content = std::move(text);
    return 0;
}

// Closes the descriptor on each way out of the readers; a negative one, from a failed open, is
// left alone.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

COxError FXFile::RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return COxError();
    const int error = errno;
    return COxError(COxError::kErrorBit | static_cast<uint32_t>(error), std::strerror(error));
}

FXFile::WriteResult FXFile::WritePrivate(const std::string& path, const std::string& content) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {errno, false};
    int error = 0;
    // Cleared so that a write that returns 0 without setting errno is reported as EIO and not as
    // an older error.
    errno = 0;
    if (!writeAll(fd, content.data(), content.size()) || ::fsync(fd) != 0) error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) ::unlink(path.c_str());
    return {error, true};
}

int FXFile::ReadAll(const std::string& path, size_t maxBytes, std::string& content) {
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return errno;
    return readOpen(file.fd, maxBytes, content);
}

int FXFile::ReadPrivate(const std::string& path, size_t maxBytes, std::string& content) {
    Fd file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (file.fd < 0) return errno;
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file checked is the one read.
    if (::fstat(file.fd, &info) != 0) return errno;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) return EPERM;
    return readOpen(file.fd, maxBytes, content);
}
