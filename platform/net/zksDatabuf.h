#pragma once
#include <cstdint>

// The message buffer of a request or a reply: allocated size, data length, a
// word the archive manager does not use, and the data. A reply buffer made by a
// handler sets both sizes to the size of its reply record and points at it.
struct zksDatabuf {
    uint64_t size = 0;
    uint64_t length = 0;
    uint64_t reserved = 0;
    void* data = nullptr;
};
