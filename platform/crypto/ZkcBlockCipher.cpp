/*
 * Stores a cipher key only once its length is checked, so a rejected key leaves the earlier one in
 * place.
 */
#include "platform/crypto/ZkcBlockCipher.h"

#include "platform/base/ZkException.h"

void ZkcBlockCipher::setKey(const unsigned char* key, size_t size) {
    if (size != 16 && size != 24 && size != 32)
        ZK_THROW("an AES key has 16, 24 or 32 bytes, not " + std::to_string(size));
    m_key = ZkcBucket(key, size);
}
