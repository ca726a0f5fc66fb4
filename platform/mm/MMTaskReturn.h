#pragma once
// The result of a media-manager task: an error code, a status (0 to 3; any
// other value becomes 0) and a value.
#include <cstdint>

struct MMTaskReturn {
    int32_t errorCode = 0;
    int32_t status = 0;
    int64_t value = 0;

    explicit MMTaskReturn(int32_t error) : errorCode(error) {}
    MMTaskReturn(int32_t error, int32_t taskStatus, int64_t taskValue)
        : errorCode(error), status(taskStatus >= 0 && taskStatus <= 3 ? taskStatus : 0), value(taskValue) {}
};
