#pragma once
// Keys of storage policies, policy copies, archive files and archive-file
// copies. The archive-file copy key orders by deployment, then copy, then
// archive file, as the key caches keep it.
#include <cstdint>
#include <tuple>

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

struct ArchFileCopyKey_t {
    int32_t archFileId = 0;
    int32_t archCopyId = 0;
    int32_t quadrelId = 0;

    bool operator<(const ArchFileCopyKey_t& other) const {
        return std::tie(quadrelId, archCopyId, archFileId) <
               std::tie(other.quadrelId, other.archCopyId, other.archFileId);
    }
};
