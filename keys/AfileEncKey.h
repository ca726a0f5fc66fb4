#pragma once
// One entry of the key list in the reply to "ZKA_GET_AFILE_ENC_KEY_70_REQ";
// the network layer encodes it by its message code, so the widths are the wire form.
#include <cstddef>
#include <cstdint>

struct ZKA_AfileEncKey_t {
    int64_t archFileId = 0;  // a 32-bit id widened with its sign
    int64_t encType = 0;
    int64_t keyLen = 0;        // bits
    char* encKey = nullptr;  // the key in transfer form (malloc'ed, freed with the reply); null for none
};
static_assert(sizeof(ZKA_AfileEncKey_t) == 32 && offsetof(ZKA_AfileEncKey_t, encKey) == 24);
