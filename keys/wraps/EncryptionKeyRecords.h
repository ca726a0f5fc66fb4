#pragma once
// The records the key caches hold: the key of an archive file copy, a data
// key, a copy's unlocked private key and the keys a restore job unlocked.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "catalog/values/KeyKinds.h"
#include "keys/providers/MasterKeyRecords.h"
#include "platform/crypto/ZkcBucket.h"
#include "platform/log/EvMessageContainer.h"

// encRSA: the RSA public keys that wrap a stored data key (one at most, and
// on a secondary copy the source copy's over it); 0 none.
using archmgr::catalog::values::kEncRSAClient;
constexpr int kEncRSACopy = 0x2;
constexpr int kEncRSASourceCopy = 0x4;
constexpr int kEncRSACompany = 0x10;
// Asks for the copy's key information in mode 3 when the key is unwrapped.
constexpr int kEncRSACopyMode3 = 0x8;

// One archive file copy. Ordered by deployment, then copy, then archive file
// (signed comparisons), so a map keeps one deployment's keys together.
struct ArchFileCopyKey_t {
    int32_t archFileId = 0;
    int32_t archCopyId = 0;
    int32_t quadrelId = 0;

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

class DBtran;

// What an unwrap under a master key needs besides the provider's own arguments.
struct DecryptKeyUsingMasterKeyArgs_t : GetMasterKeyArgs_t {
    int keyProviderId = 0;
    int jobId = 0;
    DBtran* tran = nullptr;       // the caller's, for reading the provider; null: none
    bool reportToCaller = false;  // a failure fills the result's messages instead of raising an event
};

struct DecryptKeyUsingMasterKeyRet_t {
    ZkcBucket key;                // set on success only
    EvMessageContainer messages;  // the failure report, with reportToCaller
};
