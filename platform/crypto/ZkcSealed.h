#pragma once
// Bytes sealed under a key derived from a secret: form byte, 16-byte salt,
// 12-byte nonce, AES-256-GCM cipher text and its 16-byte tag. The forms that
// Zkc.h lists differ only in their form byte and in how the key is derived.
#include <cstddef>
#include <functional>

#include "platform/crypto/ZkcBucket.h"

namespace zk::crypto {

constexpr size_t kSealSaltBytes = 16;
constexpr size_t kSealKeyBytes = 32;

// Derives the 32-byte cipher key from the salt; throws ZkException on failure.
using SealKeyDerivation = std::function<ZkcBucket(const unsigned char* salt)>;

ZkcBucket seal(unsigned char form, const ZkcBucket& plain, const SealKeyDerivation& derive);
// Throws ZkException with notSealed for bytes not of the form, and with
// notOpened when the key does not open them or they were altered.
ZkcBucket unseal(unsigned char form, const ZkcBucket& sealed, const SealKeyDerivation& derive, const char* notSealed,
                 const char* notOpened);

}  // namespace zk::crypto
