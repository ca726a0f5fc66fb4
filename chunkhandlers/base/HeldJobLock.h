#pragma once
// The job lock of a chunk handler held for the length of one operation: taken
// on construction, released on every path out of the operation.
#include <string>

#include "chunkhandlers/base/AMChunkHandler.h"

class HeldJobLock {
public:
    HeldJobLock(AMChunkHandler& handler, std::string operation, int jobId)
        : m_handler(handler),
          m_operation(std::move(operation)),
          m_lock(handler.lockJob(m_operation.c_str(), jobId, "", 0)) {}
    ~HeldJobLock() { m_handler.unlockJob(m_lock, m_operation.c_str(), 0, "", 0); }
    HeldJobLock(const HeldJobLock&) = delete;
    HeldJobLock& operator=(const HeldJobLock&) = delete;

    // Whether the lock was obtained.
    explicit operator bool() const { return m_lock != nullptr; }

private:
    AMChunkHandler& m_handler;
    std::string m_operation;
    MDLock* m_lock;
};
