#pragma once
// A named lock across threads and processes: the platform's cross-process
// lock, over a lock file of the private run folder (ZkNamedMutex). Each object
// opens its own file, so two objects of one name exclude each other also
// within one process. Making an object does not take the lock.
#include "platform/sync/ZkNamedMutex.h"

class MDLock {
public:
    // Throws std::system_error when the lock file cannot be opened,
    // std::invalid_argument for a name too long.
    explicit MDLock(const char* name) : m_mutex(name) {}
    ~MDLock() = default;
    MDLock(const MDLock&) = delete;
    MDLock& operator=(const MDLock&) = delete;

    // Waits up to waitMs (on the clock and sleep seams) for the lock: true
    // when this object holds it.
    bool set(unsigned waitMs) { return m_mutex.lock(static_cast<int64_t>(waitMs)); }
    // Releases the lock this object holds; nothing when it holds none.
    void unset() { m_mutex.unlock(); }
    // Whether someone (this object or another) holds the lock now; neither
    // waits nor keeps it.
    bool isSet() const;

private:
    mutable ZkNamedMutex m_mutex;
};
