#pragma once
#include <cstddef>
#include <cstdlib>

// A malloc'ed block that frees itself; holds nothing when empty.
class CAutoMemory {
public:
    CAutoMemory() = default;
    explicit CAutoMemory(size_t size) : m_data(size ? std::malloc(size) : nullptr), m_size(m_data ? size : 0) {}
    ~CAutoMemory() { std::free(m_data); }
    CAutoMemory(const CAutoMemory&) = delete;
    CAutoMemory& operator=(const CAutoMemory&) = delete;

    void* get() const { return m_data; }
    size_t size() const { return m_size; }
    void reset() {
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
    }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};
