#pragma once
// Process-wide critical section and its scoped guard.

struct ZkCriticalSectionH;  // the platform critical section

class ZkCriticalSection {
public:
    ZkCriticalSection();
    ~ZkCriticalSection();
    ZkCriticalSection(const ZkCriticalSection&) = delete;
    ZkCriticalSection& operator=(const ZkCriticalSection&) = delete;

    // The flag is passed on to the platform object; every caller passes true.
    // A leave by a thread that is not inside the section changes nothing.
    void enter(bool wait = true);
    void leave();

private:
    ZkCriticalSectionH* m_section = nullptr;
};

// Enters the section for a scope; a null section is allowed and does nothing.
class ZkCriticalSectionLock {
public:
    explicit ZkCriticalSectionLock(ZkCriticalSection* section) : m_section(section) {
        if (m_section) m_section->enter(true);
    }
    ~ZkCriticalSectionLock() {
        if (m_section) m_section->leave();
    }
    ZkCriticalSectionLock(const ZkCriticalSectionLock&) = delete;
    ZkCriticalSectionLock& operator=(const ZkCriticalSectionLock&) = delete;

private:
    ZkCriticalSection* m_section;
};
