#pragma once
// Bytes of a key. Copies share one buffer until one of them asks to write
// (the non-const getData), which gives that copy a buffer of its own; the
// bytes are wiped when the last holder of a buffer lets it go.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ZkcBucket {
public:
    ZkcBucket() = default;
    // size zero bytes.
    explicit ZkcBucket(size_t size);
    ZkcBucket(const void* data, size_t size);

    const unsigned char* getData() const;
    unsigned char* getData();
    size_t getSize() const;
    bool empty() const { return getSize() == 0; }

    // Equal when both are empty, or of the same length with the same bytes.
    bool operator==(const ZkcBucket& other) const;
    bool operator!=(const ZkcBucket& other) const { return !(*this == other); }

private:
    using Buffer = std::vector<unsigned char>;
    static std::shared_ptr<Buffer> makeBuffer(size_t size);

    std::shared_ptr<Buffer> m_buffer;
};
