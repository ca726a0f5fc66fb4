/*
 * Keeps bytes in buffers that several buckets may share. Both sized constructors go through
 * makeBuffer, whose deleter does the wiping, so a buffer made another way would be freed unwiped.
 */
#include "platform/crypto/ZkcBucket.h"

#include <openssl/crypto.h>

#include <cstring>

std::shared_ptr<ZkcBucket::Buffer> ZkcBucket::makeBuffer(size_t size) {
    return std::shared_ptr<Buffer>(new Buffer(size), [](Buffer* buffer) {
        if (!buffer->empty()) OPENSSL_cleanse(buffer->data(), buffer->size());
        delete buffer;
    });
}

ZkcBucket::ZkcBucket(size_t size) : m_buffer(makeBuffer(size)) {}

ZkcBucket::ZkcBucket(const void* data, size_t size) : m_buffer(makeBuffer(size)) {
    if (size > 0) std::memcpy(m_buffer->data(), data, size);
}

const unsigned char* ZkcBucket::getData() const { return m_buffer ? m_buffer->data() : nullptr; }

// Take a fresh pointer after copying the bucket: one taken before the copy still writes to the
// buffer that both then share.
unsigned char* ZkcBucket::getData() {
    if (!m_buffer) return nullptr;
    if (m_buffer.use_count() > 1) {
        auto own = makeBuffer(m_buffer->size());
        if (!own->empty()) std::memcpy(own->data(), m_buffer->data(), own->size());
        m_buffer = std::move(own);
    }
    return m_buffer->data();
}

size_t ZkcBucket::getSize() const { return m_buffer ? m_buffer->size() : 0; }

bool ZkcBucket::operator==(const ZkcBucket& other) const {
    if (getSize() != other.getSize()) return false;
    // An empty bucket may have no buffer, so memcmp is reached only when there are bytes to
    // compare.
    return getSize() == 0 || std::memcmp(getData(), other.getData(), getSize()) == 0;
}
