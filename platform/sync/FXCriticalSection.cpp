/*
 * Wraps a recursive mutex with atomic records of the holding thread and its depth. Each way of
 * locking passes its result code through acquired, which updates the records on success, and
 * Unlock consults them before it touches the mutex.
 */
#include "platform/sync/FXCriticalSection.h"

#include <system_error>

#include "platform/sync/ThreadId.h"

void FXLockableResource::SetLockOwner() { m_owner.store(GetCurrentThreadId(), std::memory_order_relaxed); }

bool FXCriticalSection::acquired(int rc) {
    if (rc != 0) return false;
    m_holder.store(GetCurrentThreadId(), std::memory_order_relaxed);
    m_depth.fetch_add(1, std::memory_order_relaxed);
    SetLockOwner();
    return true;
}

void FXCriticalSection::Lock() {
    int rc = m_mutex.lock();
    if (!acquired(rc)) throw std::system_error(rc, std::generic_category(), "FXCriticalSection::Lock");
}

bool FXCriticalSection::TryLock() { return acquired(m_mutex.tryLock()); }

bool FXCriticalSection::TryLock(CTimeInterval wait) { return acquired(m_mutex.lockWithin(wait.AsMilliseconds())); }

bool FXCriticalSection::HeldByCurrentThread() const {
    return m_depth.load(std::memory_order_relaxed) > 0 &&
           m_holder.load(std::memory_order_relaxed) == GetCurrentThreadId();
}

void FXCriticalSection::Unlock() {
    if (!HeldByCurrentThread()) return;
    ClearLockOwner();
    // fetch_sub returns the depth before the subtraction, so 1 means the last level. The holder is
    // zeroed while the mutex is still held, so the store cannot wipe out the next holder's id.
    if (m_depth.fetch_sub(1, std::memory_order_relaxed) == 1) m_holder.store(0, std::memory_order_relaxed);
    m_mutex.unlock();
}
