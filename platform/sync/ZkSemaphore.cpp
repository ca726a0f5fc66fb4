/*
 * Builds a counting semaphore from a mutex, a condition variable and a count: a waiter sleeps
 * until the count is positive and takes one, a release adds to it and wakes the sleepers.
 * ZKSimpleDBSem owns such a semaphore and forwards to it.
 */
#include "platform/sync/ZkSemaphore.h"

#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/base/ZkException.h"

struct ZkSemaphoreH {
    std::mutex lock;
    std::condition_variable available;
    int count;
};

ZkSemaphore::ZkSemaphore(int count) : m_sem(new (std::nothrow) ZkSemaphoreH) {
    if (!m_sem) throw ZkOutOfMemory("Not enough memory to initialize ZkSemaphore");
    m_sem->count = count;
}

ZkSemaphore::~ZkSemaphore() { delete m_sem; }

void ZkSemaphore::wait() {
    std::unique_lock<std::mutex> guard(m_sem->lock);
    m_sem->available.wait(guard, [this] { return m_sem->count > 0; });
    --m_sem->count;
}

void ZkSemaphore::release(int n) {
    {
        std::lock_guard<std::mutex> guard(m_sem->lock);
        m_sem->count += n;
    }
    // Wakes all waiters because n may satisfy several; those that find the count back at 0 sleep
    // again through the predicate in wait.
    m_sem->available.notify_all();
}

ZKSimpleDBSem::ZKSimpleDBSem(int count) : m_sem(new (std::nothrow) ZkSemaphore(count)) {
    if (!m_sem) throw ZkOutOfMemory("Not enough memory to initialize ZKSimpleDBSem");
}

ZKSimpleDBSem::~ZKSimpleDBSem() { delete m_sem; }

void ZKSimpleDBSem::wait() { m_sem->wait(); }

void ZKSimpleDBSem::release(int) { m_sem->release(1); }
