#pragma once
// Entries of the interface-pair lists, taken from archPipeline rows.
#include <cstdint>
#include <string>

// A configured pair between an application's client and its media agent.
struct PipeListEl_t {
    int64_t id = 0;
    std::string srcInterface;   // on the application's client
    std::string destInterface;  // on the media agent
};

// A pair between two clients or client groups, oriented to the request: the
// first interface is on the end that the request names first.
struct ArchPipelineListEl_t {
    int64_t id = 0;
    std::string srcInterface;
    std::string destInterface;
    int32_t isActive = 0;
};

// A pair that involves one client, in the row's own orientation.
struct ArchPipelineListAll_t {
    int64_t id = 0;
    int64_t srcClientId = 0;
    int64_t destClientId = 0;
    std::string srcInterface;
    std::string destInterface;
    int64_t srcGroupId = 0;
    int64_t destGroupId = 0;
    int32_t isActive = 0;
};
