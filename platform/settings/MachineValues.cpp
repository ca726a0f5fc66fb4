/*
 * Keeps each shared number as text in its own file and wraps every access in a named lock built
 * from section and key. Both read and write hand their file work to underLock, which takes the
 * lock, opens the run folder and passes on its descriptor and the file name. The files are opened
 * relative to that descriptor, so a whole operation stays in the one folder that was opened.
 */
#include "platform/settings/MachineValues.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "platform/files/PrivateFolder.h"
#include "platform/sync/ZkNamedMutex.h"

namespace zk::settings::machine {
namespace {

std::string valueName(const std::string& section, const std::string& key) { return "value " + section + "/" + key; }

// The value's file name: the lock file's name of the value with another suffix.
std::string fileNameOf(const std::string& name) {
    // The suffix is cut by length, so this relies on lock file names ending in ".lock": "x.lock"
    // becomes "x.value".
    std::string file = ZkNamedMutex::fileNameOf(name);
    return file.substr(0, file.size() - std::string(".lock").size()) + ".value";
}

// Runs work(folder descriptor, file name) under the value's named lock: false
// when the run folder or the lock cannot be used.
template <class Work>
bool underLock(const std::string& section, const std::string& key, Work work) {
    // Standard exceptions from the lock or the work end here as false, so callers handle one kind
    // of failure.
    try {
        const std::string name = valueName(section, key);
        ZkNamedMutex lock(name.c_str());
        lock.lock();
        std::string error;
        const int dir = zk::files::openOwnFolder(ZkNamedMutex::runDirectory(), 077, error);
        if (dir < 0) return false;
        const bool done = work(dir, fileNameOf(name));
        ::close(dir);
        lock.unlock();
        return done;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::optional<long long> read(const std::string& section, const std::string& key) {
    std::optional<long long> value;
    underLock(section, key, [&](int dir, const std::string& file) {
        // Fails for a value never written, and through O_NOFOLLOW also when the file name is a
        // symbolic link.
        const int fd = ::openat(dir, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        // Zero-filled and read one byte short, so sscanf finds an ending zero. The longest number
        // takes 20 characters, well within the 31 available.
        char text[32] = {};
        const ssize_t length = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        long long number = 0;
        if (length > 0 && std::sscanf(text, "%lld", &number) == 1) value = number;
        return value.has_value();
    });
    return value;
}

bool write(const std::string& section, const std::string& key, long long value) {
    return underLock(section, key, [&](int dir, const std::string& file) {
        // The text goes to a side file first and renameat then replaces the old file in one step,
        // so a failed write leaves the previous value in place.
        const std::string partial = file + ".new";
        const int fd = ::openat(dir, partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string text = std::to_string(value) + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // close can report an error that write did not, so both must succeed before the rename.
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlinkat(dir, partial.c_str(), 0);
            return false;
        }
        return ::renameat(dir, partial.c_str(), dir, file.c_str()) == 0;
    });
}

}  // namespace zk::settings::machine
