#include "platform/sync/ZkCriticalSection.h"

#include <mutex>
#include <new>

#include "platform/base/ZkException.h"

// Recursive, as the platform's critical sections are: a holder may enter again.
struct ZkCriticalSectionH {
    std::recursive_mutex mutex;
};

ZkCriticalSection::ZkCriticalSection() : m_section(new (std::nothrow) ZkCriticalSectionH) {
    if (!m_section) throw ZkOutOfMemory("Not enough memory to initialize ZkCriticalSection");
}

ZkCriticalSection::~ZkCriticalSection() {
    delete m_section;
    m_section = nullptr;
}

void ZkCriticalSection::enter(bool) { m_section->mutex.lock(); }

void ZkCriticalSection::leave() { m_section->mutex.unlock(); }
