#pragma once
// Keys of storage policies, policy copies, archive files and archive-file
// copies (the last is the key caches' own record).
#include <cstdint>

#include "keys/EncryptionKeyRecords.h"

struct ArchGroupKey_t {
    int32_t archGroupId = 0;
};

struct ArchGroupCopyKey_t {
    int32_t archGroupCopyId = 0;
};

struct ArchFileKey_t {
    int32_t archFileId = 0;
    int32_t quadrelId = 0;
};
