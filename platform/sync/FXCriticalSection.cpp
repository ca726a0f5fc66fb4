#include "platform/sync/FXCriticalSection.h"

#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/sync/ThreadId.h"

void FXLockableResource::SetLockOwner() { m_owner = GetCurrentThreadId(); }

FXCriticalSection::FXCriticalSection() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "FXCriticalSection");
}

FXCriticalSection::~FXCriticalSection() { pthread_mutex_destroy(&m_mutex); }

void FXCriticalSection::noteAcquired() {
    m_holder = pthread_self();
    ++m_depth;
    SetLockOwner();
}

void FXCriticalSection::Lock() {
    int rc = pthread_mutex_lock(&m_mutex);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "FXCriticalSection::Lock");
    noteAcquired();
}

bool FXCriticalSection::TryLock() {
    if (pthread_mutex_trylock(&m_mutex) != 0) return false;
    noteAcquired();
    return true;
}

bool FXCriticalSection::TryLock(CTimeInterval timeout) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeout.milliseconds / 1000;
    deadline.tv_nsec += (timeout.milliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    if (pthread_mutex_timedlock(&m_mutex, &deadline) != 0) return false;
    noteAcquired();
    return true;
}

bool FXCriticalSection::HeldByCurrentThread() const {
    return m_depth.load() > 0 && pthread_equal(m_holder.load(), pthread_self());
}

void FXCriticalSection::Unlock() {
    if (!HeldByCurrentThread()) return;
    ClearLockOwner();
    if (--m_depth == 0) m_holder = pthread_t{};
    pthread_mutex_unlock(&m_mutex);
}
