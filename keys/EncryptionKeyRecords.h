#pragma once
// The records the key caches hold: the key of an archive file copy, a data
// key, a copy's unlocked private key and the keys a restore job unlocked.
#include <cstdint>
#include <map>
#include <tuple>

#include "platform/crypto/ZkcBucket.h"
#include "platform/log/EvMessageContainer.h"

// One archive file copy. Ordered by deployment, then copy, then archive file
// (signed comparisons), so a map keeps one deployment's keys together.
struct ArchFileCopyKey_t {
    int32_t archFileId;
    int32_t archCopyId;
    int32_t quadrelId;

    bool operator<(const ArchFileCopyKey_t& other) const {
        return std::tie(quadrelId, archCopyId, archFileId) <
               std::tie(other.quadrelId, other.archCopyId, other.archFileId);
    }
    bool operator==(const ArchFileCopyKey_t& other) const = default;
};

// A data key in clear. Copies never share writable bytes: ZkcBucket gives a
// copy its own buffer before anything writes to it.
struct AMEncryptionKey_t {
    int32_t encType = 0;   // cipher type; 0 no key
    int32_t keyLen = 0;    // bits
    int32_t encKeyId = 0;  // shared key row; 0 not shared
    ZkcBucket key;         // keyLen / 8 bytes
};

// A copy's RSA private key as this process last unlocked it.
struct CopyPriKey {
    ZkcBucket priKey;             // empty until the first successful unlock
    int64_t refreshTime = 0;      // seconds since 1970 of the last successful unlock; 0 none
    int64_t retryTime = 0;        // seconds since 1970 of the last failed attempt; 0 none since
    EvMessageContainer lastError;  // what the last failed attempt reported, replayed to later readers
};

// What one restore or copy job has been given or has unlocked.
struct RestoreKeys {
    std::map<ArchFileCopyKey_t, AMEncryptionKey_t> archFileKeys;
    std::map<int32_t, ZkcBucket> clientPriKeys;
    std::map<int32_t, ZkcBucket> companyPriKeys;
};
