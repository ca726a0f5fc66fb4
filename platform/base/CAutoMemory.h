#pragma once
#include <cstdint>

// A buffer of T allocated with new[], with the number of elements in use.
// It frees the buffer only when it owns it; a borrowed buffer stays with its
// owner, also when Release() is called on it.
template <typename T>
class CAutoMemory {
public:
    CAutoMemory() = default;
    // A fresh zeroed buffer of count elements, owned, none in use yet.
    explicit CAutoMemory(uint64_t count)
        : m_allocated(count), m_buffer(count ? new T[count]() : nullptr), m_used(0), m_owning(true) {}
    // Takes buffer (allocated with new[] when owning) holding count elements, all in use.
    CAutoMemory(T* buffer, uint64_t count, bool owning)
        : m_allocated(buffer ? count : 0), m_buffer(buffer), m_used(buffer ? count : 0), m_owning(owning) {}
    ~CAutoMemory() {
        if (m_owning) Release();
    }
    CAutoMemory(const CAutoMemory&) = delete;
    CAutoMemory& operator=(const CAutoMemory&) = delete;

    // The data, or null when nothing is in use (even with a buffer allocated).
    const T* Ptr_const() const { return m_used ? m_buffer : nullptr; }
    T* Ptr() { return m_buffer; }

    uint64_t AllocatedCount() const { return m_allocated; }
    uint64_t UsedLength() const { return m_used; }
    // Marks the first used elements as data; never more than are allocated.
    void SetUsedLength(uint64_t used) { m_used = used < m_allocated ? used : m_allocated; }
    bool IsOwner() const { return m_owning; }

    // Drops the buffer (freeing it when owned) and clears both counts; with no
    // buffer it does nothing, so a second call frees nothing twice.
    void Release() {
        if (!m_buffer) return;
        if (m_owning) delete[] m_buffer;
        m_buffer = nullptr;
        m_allocated = 0;
        m_used = 0;
    }

private:
    uint64_t m_allocated = 0;
    T* m_buffer = nullptr;
    uint64_t m_used = 0;
    bool m_owning = true;
};
