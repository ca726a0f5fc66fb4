#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

// Interval for the timed TryLock.
struct CTimeInterval {
    int64_t milliseconds = 0;
};

// Abstract lockable resource that remembers the thread holding it.
class FXLockableResource {
public:
    FXLockableResource() = default;
    virtual ~FXLockableResource() = default;
    virtual bool TryLock() = 0;
    virtual bool TryLock(CTimeInterval timeout) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    uint64_t GetLockOwner() const { return m_owner; }

protected:
    void SetLockOwner();
    void ClearLockOwner() { m_owner = 0; }

private:
    uint64_t m_owner = 0;
};

// Recursive mutex that records its owner thread; the database layer's shared lock.
// A lock that cannot be taken throws instead of letting the guarded work run
// unguarded, and an Unlock by a thread that does not hold it changes nothing.
class FXCriticalSection : public FXLockableResource {
public:
    FXCriticalSection();
    ~FXCriticalSection() override;
    FXCriticalSection(const FXCriticalSection&) = delete;
    FXCriticalSection& operator=(const FXCriticalSection&) = delete;

    bool TryLock() override;
    bool TryLock(CTimeInterval timeout) override;
    void Lock() override;
    void Unlock() override;

    // True when the calling thread holds the mutex (at any depth).
    bool HeldByCurrentThread() const;

private:
    void noteAcquired();

    pthread_mutex_t m_mutex;
    // Written only by the holder; atomic so that other threads may read them.
    std::atomic<pthread_t> m_holder{};
    std::atomic<int> m_depth{0};
};

// Scoped holder of an FXCriticalSection.
class FXCriticalSectionGuard {
public:
    explicit FXCriticalSectionGuard(FXCriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~FXCriticalSectionGuard() { m_section.Unlock(); }
    FXCriticalSectionGuard(const FXCriticalSectionGuard&) = delete;
    FXCriticalSectionGuard& operator=(const FXCriticalSectionGuard&) = delete;

private:
    FXCriticalSection& m_section;
};
