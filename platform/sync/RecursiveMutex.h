#pragma once
// A POSIX recursive mutex: its holder may lock it again, and an unlock by a
// thread that does not hold it is refused (EPERM) instead of being undefined.
#include <pthread.h>

#include <cstdint>

class RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    // Each returns 0 when the mutex is held (or released), else an errno value.
    int lock();
    int tryLock() { return pthread_mutex_trylock(&m_mutex); }
    int lockWithin(int64_t milliseconds);
    int unlock() { return pthread_mutex_unlock(&m_mutex); }

    // Tests: the calling thread's next lock() of any mutex returns error
    // without locking, as a mutex that cannot be taken does.
    static void failNextLock(int error);

private:
    pthread_mutex_t m_mutex;
};
