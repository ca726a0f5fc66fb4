#pragma once
// The records of the single data-key request ("ZKA_GET_AFILE_ENC_KEY_REQ") and
// its reply; the list forms are in keys/datakeys/AfileEncKey.h. The network layer
// encodes them by message code, so the widths and offsets are the wire form.
#include <cstddef>
#include <cstdint>

// flags bit 0 of the request: the restore key is wanted; clear: the backup key.
constexpr uint64_t kEncKeyRequestRestore = 0x1;

struct ZKA_GetAfileEncKeyReq_t {
    uint64_t jobId = 0;
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    uint64_t flags = 0;
    char* clientName = nullptr;  // the client whose network password protects the key
};
static_assert(sizeof(ZKA_GetAfileEncKeyReq_t) == 40 && offsetof(ZKA_GetAfileEncKeyReq_t, clientName) == 32);

struct ZKA_GetAfileEncKeyResp_t {
    int64_t encType = 0;     // 0 when no key is sent
    char* encKey = nullptr;  // the key in transfer form; null for none
    uint64_t flags = 0;      // bit 0: a network-only restore key, or a backup key
    uint64_t status = 0;     // 0, 2 or 35
};
static_assert(sizeof(ZKA_GetAfileEncKeyResp_t) == 32 && offsetof(ZKA_GetAfileEncKeyResp_t, status) == 24);
