#pragma once
// Argument and result records of the in-process creation of data interface
// pairs and of job data statistics. The result records carry nothing;
// callers may pass null.
#include <cstdint>
#include <string>

class DBtran;

// "No Default Interface" as an interface text stands for none.
inline constexpr const char* kNoDefaultInterface = "No Default Interface";

struct CreateArchPipelineArgs_t {
    uint64_t srcClientId = 0;   // the source client, unless srcGroupId is set
    uint64_t destClientId = 0;  // the destination client, unless destGroupId is set
    std::string srcInterface;   // rewritten to "" when it is "No Default Interface"
    std::string destInterface;  // likewise
    int32_t isActive = 0;
    uint64_t srcGroupId = 0;   // non-zero: the source is this client group
    uint64_t destGroupId = 0;  // non-zero: the destination is this client group
    DBtran* tran = nullptr;    // the caller's transaction, or null for one of the creation's own
};

struct CreateArchPipelineRet_t {};

struct CreateJobDataStatsArgs_t {
    int32_t jobId = 0;
    int32_t quadrelId = 0;
    // Handed to the statistics procedure unchanged: the job's operation type
    // and the one data type to create rows for (0: every data type).
    int32_t statsInput3 = 0;
    int32_t statsInput4 = 0;
    DBtran* tran = nullptr;
};

struct CreateJobDataStatsRet_t {};
