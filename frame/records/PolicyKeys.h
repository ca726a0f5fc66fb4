#pragma once
// Keys of storage policies, policy copies and archive files.
#include <cstdint>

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
