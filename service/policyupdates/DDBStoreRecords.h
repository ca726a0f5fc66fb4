#pragma once
// Argument records of the outcomes of dedup-database recovery and silo
// archiving jobs on their dedup stores.
#include <cstdint>
#include <string>

struct UpdateDDBRecoveryStatsArgs_t {
    int32_t storeId = 0;
    int32_t jobId = 0;  // the recovery job
    int32_t quadrelId = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    int32_t initFrom = 0;
    int32_t status = 0;
    std::string failureReason;
};

struct UpdateDDBArchiveStatusArgs_t {
    int32_t jobId = 0;  // the silo archiving job
    int32_t copyId = 0;
    int32_t siloedTime = 0;
    int32_t siloStatus = 0;
};
