#pragma once
// Named lock shared by every thread and process of the host that opens the
// same name: an advisory lock (flock) on a file of the run folder. The folder
// is the setting "Platform"/"RUN_DIR", else $ARCHMGR_RUN_DIR, else
// /tmp/archmgr/run; it is created with mode 0700 and must be a directory (not
// a link) of the effective user that no one else may use (no group or other
// mode bits), and every folder above it a directory (not a link) of that user
// or root that others may not write to unless it is sticky, else the lock is
// refused. A name is encoded into one file name of that
// folder (letters, digits, '-' and '_' stay, every other byte becomes %XX), so
// no name can reach outside it. Each object holds its own open file, so two
// objects of the same name exclude each other also within one process. One
// object belongs to one thread; it counts the levels it holds and releases the
// file lock at the last.
#include <cstdint>
#include <string>

class ZkNamedMutex {
public:
    // Opens (creating when needed) the lock file of the name; throws
    // std::system_error when it cannot, std::invalid_argument for a name too
    // long to encode.
    explicit ZkNamedMutex(const char* name);
    ~ZkNamedMutex();
    ZkNamedMutex(const ZkNamedMutex&) = delete;
    ZkNamedMutex& operator=(const ZkNamedMutex&) = delete;

    // Waits up to the given milliseconds (0: one attempt; negative counts as 0),
    // pausing through the sleep seam and measuring through the clock seam.
    bool lock(int64_t milliseconds);
    // Waits without limit.
    void lock();
    // Releases one level; does nothing when this object holds none.
    void unlock();
    // The levels this object holds.
    uint32_t getLockCnt() const { return m_count; }

    // How many of these locks the calling thread holds (an object counts once,
    // whatever its levels).
    static int heldByThisThread();

    // The folder the lock files live in.
    static std::string runDirectory();
    // The lock file name of a name (without the folder).
    static std::string fileNameOf(const std::string& name);

private:
    bool tryOnce();

    int m_fd = -1;
    uint32_t m_count = 0;
};
