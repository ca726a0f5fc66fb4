#pragma once
#include <cstddef>

#include "platform/base/CAutoMemory.h"

// The network layer's buffer: either a block it owns or an external buffer that
// it only points at (the owned block then holds nothing).
class zksDatabuf_v2 {
public:
    zksDatabuf_v2() = default;
    zksDatabuf_v2(const zksDatabuf_v2&) = delete;
    zksDatabuf_v2& operator=(const zksDatabuf_v2&) = delete;

    // Points at the caller's bytes; nothing is copied and the caller keeps them.
    void setExternalBuffer(const void* data, size_t length) {
        m_owned.Release();
        m_external = data;
        m_length = length;
    }
    const void* data() const { return m_external ? m_external : m_owned.Ptr_const(); }
    size_t length() const { return m_external ? m_length : m_owned.UsedLength(); }

private:
    CAutoMemory<char> m_owned;
    const void* m_external = nullptr;
    size_t m_length = 0;
};
