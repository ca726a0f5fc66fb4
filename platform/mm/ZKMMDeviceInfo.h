#pragma once
// The media manager's configuration of storage devices. Ours stands in for
// the media manager within this process: it records every device-controller
// list it is handed until reset, and fails on demand.
#include <vector>

#include "platform/mm/MMConfigDeviceControllerInfo.h"
#include "platform/mm/ZKMMbase.h"

class ZKMMDeviceInfo : public ZKMMbase {
public:
    // The mode is the media manager's; ours only records it with each call.
    explicit ZKMMDeviceInfo(int mode) : m_mode(mode) {}

    // Adds the controllers of the list to the device: 0, or the failure's code,
    // which GetErrorCode repeats.
    int configDeviceControllerList(int deviceId, std::vector<MMConfigDeviceControllerInfo>& controllers);

    // One call as it was made, the failed ones included.
    struct ControllerListCall {
        int deviceId = 0;
        std::vector<MMConfigDeviceControllerInfo> controllers;
        int mode = 0;
    };
    // Test hooks: the calls made since the last reset, in order, and a failure
    // of the next call for the device with code.
    static std::vector<ControllerListCall> controllerListCalls();
    static void resetControllerListCalls();
    static void failNextControllerList(int deviceId, int code);

private:
    int m_mode;
};
