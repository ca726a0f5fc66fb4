#pragma once
// The list of finished jobs whose restore keys the client daemon drops
// ("ZKA_FORGET_ENC_KEYS_REQ"); the network layer encodes it by its message
// code, so the widths and offsets are the wire form.
#include <cstddef>
#include <cstdint>

struct ForgetEncKeyInfo_t {
    int64_t jobId = 0;      // a 32-bit job id widened with its sign
    int64_t quadrelId = 0;  // the job's deployment
    uint64_t taskId = 0;    // the restore task whose pass-phrase goes too; all ones for none
};
static_assert(sizeof(ForgetEncKeyInfo_t) == 24 && offsetof(ForgetEncKeyInfo_t, taskId) == 16);

struct ZKA_ForgetEncKeysReq_t {
    uint32_t numEntries = 0;
    ForgetEncKeyInfo_t* entries = nullptr;  // numEntries records, owned by the sender
};
static_assert(offsetof(ZKA_ForgetEncKeysReq_t, entries) == 8);
