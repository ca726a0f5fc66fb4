/*
 * Puts the platform's named mutex behind the lockable-resource interface; the timed attempts
 * record the owner only after the mutex is obtained.
 */
#include "service/lookups/FXNamedMutex.h"

#include "platform/sync/ZkNamedMutex.h"

FXNamedMutex::FXNamedMutex(const std::string& name) : m_mutex(std::make_unique<ZkNamedMutex>(name.c_str())) {}

FXNamedMutex::~FXNamedMutex() = default;

bool FXNamedMutex::TryLock() {
    if (!m_mutex->lock(1)) return false;
    SetLockOwner();
    return true;
}

bool FXNamedMutex::TryLock(CTimeInterval wait) {
    if (!m_mutex->lock(wait.AsMilliseconds())) return false;
    SetLockOwner();
    return true;
}

void FXNamedMutex::Lock() {
    m_mutex->lock();
    SetLockOwner();
}

void FXNamedMutex::Unlock() {
    // At a count of 2 the owner stays, because one level is still held after this release.
    if (m_mutex->getLockCnt() == 1) ClearLockOwner();
    m_mutex->unlock();
}
