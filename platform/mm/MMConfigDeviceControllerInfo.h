#pragma once
// The media manager's record of one device controller to configure: the
// parameter block (the media agent, the device and how the media agent reaches
// it) and the members after it. Members the library only sets to fixed values
// are named by their place, counted from 1 within their block. Every member
// starts zeroed; the texts are zero-terminated within their fields.
#include <cstdint>

struct MMDeviceControllerParams {
    int32_t field1 = 0;
    int32_t mediaAgentId = 0;
    int32_t deviceId = 0;
    int32_t field4 = 0;
    char userName[1024] = "";
    char password[2048] = "";
    char folder[1024] = "";
    int32_t field8 = 0;
    int32_t deviceAccessType = 0;
    int32_t numWriters = 0;
    int64_t field11 = 0;
    int32_t credentialId = 0;
};

struct MMConfigDeviceControllerInfo {
    MMDeviceControllerParams params;
    int32_t field1 = 0;
    int32_t field2 = 0;
    int32_t field3 = 0;
    int64_t field4 = 0;
};
