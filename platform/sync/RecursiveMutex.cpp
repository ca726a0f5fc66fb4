/*
 * Turns the pthread calls into errno-style results. A plain lock first uses up an error planted
 * for the calling thread, while a timed lock turns its relative wait into the absolute deadline
 * that pthread expects.
 */
#include "platform/sync/RecursiveMutex.h"

#include <ctime>
#include <new>
#include <utility>

namespace {
thread_local int t_nextLockError = 0;
}

RecursiveMutex::RecursiveMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) throw std::bad_alloc();
}

RecursiveMutex::~RecursiveMutex() { pthread_mutex_destroy(&m_mutex); }

int RecursiveMutex::lock() {
    if (int error = std::exchange(t_nextLockError, 0)) return error;
    return pthread_mutex_lock(&m_mutex);
}

void RecursiveMutex::failNextLock(int error) { t_nextLockError = error; }

int RecursiveMutex::lockWithin(int64_t milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // pthread_mutex_timedlock rejects a tv_nsec of a full second or more, so the excess is
    // carried: 1500 ms added at 0.7 s past second 10 gives 11 s and 1200000000 ns, which becomes
    // 12 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return pthread_mutex_timedlock(&m_mutex, &deadline);
}
