#pragma once
// HKDF-SHA-256: size bytes derived from a secret, a salt (may be empty) and a
// label that keeps the uses of one secret apart. Throws ZkException on failure.
#include <cstddef>
#include <string>

#include "platform/crypto/ZkcBucket.h"

namespace zk::crypto {

ZkcBucket hkdfSha256(const std::string& secret, const unsigned char* salt, size_t saltSize, const char* info,
                     size_t size);

}  // namespace zk::crypto
