#pragma once
// Key wrapping of RFC 3394 under a block cipher and its key: the key to wrap
// has a multiple of 8 bytes, at least 16; the wrapped form is 8 bytes longer.
// Failures (no key, a length that does not fit, a wrapped key that does not
// open under this key) throw ZkException.
#include "platform/crypto/ZkcBlockCipher.h"
#include "platform/crypto/ZkcBucket.h"

class ZkcKeyWrap {
public:
    explicit ZkcKeyWrap(const ZkcBlockCipher& cipher) : m_cipher(cipher) {}

    ZkcBucket wrap(const ZkcBucket& key) const;
    ZkcBucket unWrap(const ZkcBucket& wrapped) const;

private:
    ZkcBucket run(const ZkcBucket& in, bool wrapping) const;

    const ZkcBlockCipher& m_cipher;
};
