#pragma once
// The parameters of the media manager's power management of cloud media agents.
#include <cstdint>
#include <string>

struct CloudVMPowerManagementParams {
    // operation: count a caller waiting for the media agent in, or out again.
    static constexpr int32_t kCountWaiterIn = 8;
    static constexpr int32_t kCountWaiterOut = 9;

    int32_t hostId = 0;  // the media agent's client id
    std::string text;
    int32_t operation = 0;
    int32_t field4 = 0;
    int32_t jobId = 0;
};
