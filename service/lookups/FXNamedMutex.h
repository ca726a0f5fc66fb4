#pragma once
// A lockable resource over the platform's named mutex: every thread and process
// of the host that opens the same name shares one lock. Each thread that wants
// the lock makes its own object; the object records the thread that holds it.
#include <memory>
#include <string>

#include "platform/sync/FXCriticalSection.h"

class ZkNamedMutex;

class FXNamedMutex : public FXLockableResource {
public:
    // Opens the named mutex; an exception of the opening goes to the caller.
    explicit FXNamedMutex(const std::string& name);
    ~FXNamedMutex() override;
    FXNamedMutex(const FXNamedMutex&) = delete;
    FXNamedMutex& operator=(const FXNamedMutex&) = delete;

    // One attempt with a wait of 1 millisecond.
    bool TryLock() override;
    // Waits at most the interval, in whole milliseconds (under one millisecond
    // is a single attempt); a failed wait leaves the owner as it was.
    bool TryLock(CTimeInterval wait) override;
    void Lock() override;
    // Clears the owner before the last level goes, then releases one level.
    void Unlock() override;

private:
    std::unique_ptr<ZkNamedMutex> m_mutex;
};
