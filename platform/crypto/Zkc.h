#pragma once
// The key cryptography of the platform, over OpenSSL. Every operation reports
// failure by throwing ZkException.
//
// Forms of ours (every process of a deployment reads what another wrote):
// - Wrapped key (wrapKey): "ZW", form 2, the flag byte, the key's length as
//   4 bytes big-endian, then the key under AES-256 key wrap with padding
//   (RFC 5649; nothing for an empty key). The wrap key is HKDF-SHA-256 of the
//   first built-in pass-phrase (BuiltInPassPhrase.h): every process of a
//   deployment holds that key file, so a key text opens wherever the
//   deployment reads it, and a copy of the catalogue alone opens none.
//   unWrapKey throws for a text not of the form, altered, or wrapped under
//   another deployment's file; both throw when the key file cannot be read.
// - Key pair (generateRSAPair): the public key as DER SubjectPublicKeyInfo;
//   the private key in a compact form: form byte 1, then e, p and q, each as
//   a 2-byte big-endian length and its big-endian bytes, zero-padded to a
//   multiple of 8 bytes (so that key wrapping takes it). A 3072-bit private
//   key is 400 bytes: wrapped under a master key it stays far inside the
//   catalogue's 3072 hex characters, which a DER private key would not.
// - Data key under a public key (encryptDataKey): RSAES-PKCS1-v1_5 of the key
//   followed by its CRC-32 as 4 big-endian bytes, checked when it is opened.
// - Bytes under a pass-phrase (encryptRSAPriKey): form byte 1, a 16-byte salt,
//   a 12-byte nonce, the AES-256-GCM cipher text and its 16-byte tag; the key
//   is PBKDF2-HMAC-SHA-256 of the pass-phrase over the salt, 100,000 rounds.
// - Bytes under a network password (netEncrypt): form byte 2, a 16-byte salt,
//   a 12-byte nonce, the AES-256-GCM cipher text and its 16-byte tag; the key
//   is HKDF-SHA-256 of the password over the salt. A network password is a
//   machine secret, not a word a person chose, so one derivation step will do
//   (data keys cross the network in this form once per chunk of a restore).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/crypto/ZkcBlockCipher.h"
#include "platform/crypto/ZkcBucket.h"

class Zkc {
public:
    // n bytes of the system's random source.
    static ZkcBucket getRand(size_t n);

    // Lower-case hex text of the bytes, and back (upper case accepted).
    static std::string bin2hex(const ZkcBucket& bytes);
    static ZkcBucket hex2bin(const std::string& text);

    static ZkcBucket wrapKey(const ZkcBucket& key, bool flag);
    static ZkcBucket unWrapKey(const ZkcBucket& wrapped);
    static std::string wrapKeyToHex(const ZkcBucket& key, bool flag);
    // Hex text of a wrapped key to the key.
    static ZkcBucket unWrapKey(const char* text);
    static ZkcBucket unWrapKey(const std::string& text);

    // CRC-32 (the polynomial of zlib and Ethernet) continued from start, final value inverted.
    static uint32_t crc32(const void* data, size_t size, uint32_t start = 0xFFFFFFFFu);

    static void generateRSAPair(int bits, ZkcBucket& publicKey, ZkcBucket& privateKey);
    static ZkcBucket encryptDataKey(const ZkcBucket& key, const ZkcBucket& publicKey);
    // The public key (DER SubjectPublicKeyInfo) of an RSA modulus and exponent, big-endian bytes.
    static ZkcBucket rsaPublicKey(const ZkcBucket& modulus, const ZkcBucket& exponent);
    static ZkcBucket decryptDataKey(const ZkcBucket& encrypted, const ZkcBucket& privateKey);

    // Bytes (a private key, a master key) under a pass-phrase, and back; a
    // wrong pass-phrase or altered bytes throw.
    static ZkcBucket encryptRSAPriKey(const ZkcBucket& plain, const std::string& passPhrase);
    static ZkcBucket decryptRSAPriKey(const ZkcBucket& encrypted, const std::string& passPhrase);

    // Bytes under a client's network password, and back; an empty password,
    // a wrong one or altered bytes throw.
    static ZkcBucket netEncrypt(const ZkcBucket& plain, const std::string& password);
    static ZkcBucket netDecrypt(const ZkcBucket& encrypted, const std::string& password);

    // The block cipher of a cipher-type number, or null when there is none of ours.
    static std::unique_ptr<ZkcBlockCipher> createCipher(int encType);
};
