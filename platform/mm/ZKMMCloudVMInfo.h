#pragma once
// The media manager's power management of cloud media agents. A caller that
// waits for a powered-off media agent counts itself in, so that the power
// manager keeps the media agent on for it, and out again when it stops waiting.
#include "platform/mm/CloudVMPowerManagementParams.h"

class ZKMMCloudVMInfo {
public:
    explicit ZKMMCloudVMInfo(int) {}

    // Operation 8 counts a waiter of params.hostId in, 9 counts one out: 0, or
    // -1 for another operation or a count-out with no waiter counted in.
    int performCloudVMOperations(const CloudVMPowerManagementParams& params);
    // The callers counted in for the media agent now.
    static int waiters(int hostId);
};
