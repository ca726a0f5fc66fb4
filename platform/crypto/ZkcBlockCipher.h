#pragma once
// A block cipher of a cipher-type number with its key. Only AES (type 3) is
// made; Zkc::createCipher gives null for the other types.
#include <cstddef>
#include <vector>

#include "platform/crypto/ZkcBucket.h"

class ZkcBlockCipher {
public:
    static constexpr int kAes = 3;

    explicit ZkcBlockCipher(int type) : m_type(type) {}
    int getType() const { return m_type; }

    // AES takes keys of 16, 24 or 32 bytes; another length throws ZkException.
    void setKey(const unsigned char* key, size_t size);
    void setKey(const ZkcBucket& key) { setKey(key.getData(), key.getSize()); }
    const ZkcBucket& getKey() const { return m_key; }

private:
    int m_type;
    ZkcBucket m_key;
};
