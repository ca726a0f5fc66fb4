#pragma once
// Records of the request for a chunk's hardware encryption key. Every record
// is zeroed when constructed.
#include <cstddef>
#include <cstdint>

// Request 0x0D000112.
struct ZKA_GetChunkHWEncryptionKeysReq_t {
    uint64_t jobId = 0;  // tags the log lines only
    uint64_t quadrelId = 0;
    int64_t archChunkId = 0;
    const char* callerHost = nullptr;  // the network host name of the asking media agent
};

// Reply 0x0D000113.
struct ZKA_GetChunkHWEncryptionKeysResp_t {
    // A buffer of kKeySize characters that the handler owns: the key under the
    // caller's network password, empty when the chunk has none. Never null.
    char* key = nullptr;
    uint64_t status = 0;  // 0, 2, 33, 34, or the chunk read's database result

    static constexpr size_t kKeySize = 1025;
};

static_assert(sizeof(ZKA_GetChunkHWEncryptionKeysReq_t) == 32);
static_assert(sizeof(ZKA_GetChunkHWEncryptionKeysResp_t) == 16);
