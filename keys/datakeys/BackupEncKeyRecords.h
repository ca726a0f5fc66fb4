#pragma once
// What the data key of a new archive file copy is made for, and what comes
// back: the plain key for the media agent and its stored form for the catalogue.
#include <cstdint>

#include "platform/crypto/ZkcBucket.h"

struct CreateBackupEncKeyArgs_t {
    int32_t appId = 0;       // the subclient that writes the archive file
    int32_t archCopyId = 0;  // the copy it is written to
    int64_t jobId = 0;
};

struct CreateBackupEncKeyRet_t {
    int32_t clientId = 0;
    int32_t appTypeId = 0;
    int32_t encryption = 0;    // the client's encryption switch; 0 off
    int32_t subclientEnc = 0;  // 0 off; 1 and 2 a key is stored; 3 network only (no key is stored)
    int32_t encRSA = 0;        // the public keys that wrap storedKey (kEncRSA...); 0 none
    int32_t encType = 0;       // cipher type
    int32_t keyLen = 0;        // bits
    int32_t encKeyId = 0;      // the shared key used; 0 not shared
    ZkcBucket key;             // the plain data key
    ZkcBucket storedKey;       // key as the catalogue keeps it; empty in mode 3
};
