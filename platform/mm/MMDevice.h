#pragma once
// The media manager's records of a storage device and of the device behind a mount path.
// Fields the library does not read are named by their place in the record,
// counted from 1 (after the head, where there is one). Constructors zero every field.
#include <cstdint>

struct MMDevice_t {
    int32_t deviceId = 0;
    char field2[513] = "";
    int32_t field3 = 0;
    int32_t field4 = 0;
    int32_t deviceValue = 0;
    int32_t field6 = 0;
    int32_t field7 = 0;
    int32_t field8 = 0;
    int32_t field9 = 0;
    int32_t field10 = 0;
    int32_t field11 = 0;
    int32_t field12 = 0;
    int32_t field13 = 0;
    int32_t field14 = 0;
    int32_t field15 = 0;
    char field16[257] = "";
    int32_t field17 = 0;
    int32_t field18 = 0;
    int32_t field19 = 0;
    int32_t field20 = 0;
    int32_t field21 = 0;
};

struct MMMountPathToStorageDevice_t {
    int32_t field1 = 0;
    int32_t field2 = 0;
    int32_t storageDeviceId = 0;
};
