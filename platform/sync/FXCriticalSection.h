#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sync/RecursiveMutex.h"

// A time span held as a count of 100-nanosecond units.
class CTimeInterval {
public:
    explicit CTimeInterval(int64_t units = 0) : m_units(units) {}
    static CTimeInterval FromSeconds(int64_t seconds) { return CTimeInterval(seconds * 10000000); }
    // Truncated toward zero.
    int64_t AsMilliseconds() const { return m_units / 10000; }

private:
    int64_t m_units;
};

// Abstract lockable resource that remembers the thread holding it (0 when none).
class FXLockableResource {
public:
    FXLockableResource() = default;
    virtual ~FXLockableResource() = default;
    virtual bool TryLock() = 0;
    virtual bool TryLock(CTimeInterval wait) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    uint64_t GetLockOwner() const { return m_owner.load(std::memory_order_relaxed); }

protected:
    void SetLockOwner();
    void ClearLockOwner() { m_owner.store(0, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_owner{0};
};

// Recursive mutex that records its owner thread; the database layer's shared lock.
// Each Lock needs one Unlock; the owner is cleared by the first Unlock.
// A lock that cannot be taken throws std::system_error instead of letting the
// guarded work run unguarded, and an Unlock by a thread that does not hold the
// mutex changes nothing.
class FXCriticalSection : public FXLockableResource {
public:
    FXCriticalSection() = default;
    FXCriticalSection(const FXCriticalSection&) = delete;
    FXCriticalSection& operator=(const FXCriticalSection&) = delete;

    bool TryLock() override;
    bool TryLock(CTimeInterval wait) override;
    void Lock() override;
    void Unlock() override;

    // True when the calling thread holds the mutex (at any depth).
    bool HeldByCurrentThread() const;

private:
    bool acquired(int rc);

    RecursiveMutex m_mutex;
    // Written only by the holder; atomic so that other threads may read them.
    std::atomic<uint64_t> m_holder{0};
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
