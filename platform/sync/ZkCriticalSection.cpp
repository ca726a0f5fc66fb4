#include "platform/sync/ZkCriticalSection.h"

#include <new>
#include <system_error>

#include "platform/base/ZkException.h"
#include "platform/sync/RecursiveMutex.h"

// Recursive, as the platform's critical sections are: a holder may enter again,
// and a leave by a thread that is not inside is refused by the mutex.
struct ZkCriticalSectionH {
    RecursiveMutex mutex;
};

ZkCriticalSection::ZkCriticalSection() {
    try {
        m_section = new ZkCriticalSectionH;
    } catch (const std::bad_alloc&) {
        throw ZkOutOfMemory("Not enough memory to initialize ZkCriticalSection");
    }
}

ZkCriticalSection::~ZkCriticalSection() {
    delete m_section;
    m_section = nullptr;
}

// A section that cannot be entered throws: the guarded work must not run unguarded.
void ZkCriticalSection::enter(bool) {
    int rc = m_section->mutex.lock();
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "ZkCriticalSection::enter");
}

void ZkCriticalSection::leave() { m_section->mutex.unlock(); }
