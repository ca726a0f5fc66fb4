#pragma once
// One finished backup job of a client with its service start and end times.
#include <cstdint>

struct ArchBackupTime_t {
    int32_t jobId = 0;
    int32_t quadrelId = 0;
    int32_t appId = 0;
    int32_t startTime = 0;  // seconds since 1970
    int32_t endTime = 0;
    int32_t status = 0;  // the job's status
};
