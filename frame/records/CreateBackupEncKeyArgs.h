#pragma once
// The argument record of the making of a new archive file copy's data key.
#include <cstdint>

struct CreateBackupEncKeyArgs_t {
    int32_t appId = 0;
    int32_t archCopyId = 0;
    int64_t jobId = 0;
};
