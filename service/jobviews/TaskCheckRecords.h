#pragma once
// What the checks of automatic tasks answer per copy: the copy, and 0 when it
// has work for the task now, otherwise the event id of the reason it has none.
#include <cstdint>

// One copy of an automatic auxiliary-copy task.
struct DoesAutoCopyTaskNeedToBeRunHXRet_t {
    int32_t archGroupId = 0;
    int32_t archCopyId = 0;
    int32_t eventId = 0;
};

// One copy and dedup store of an automatic dedup-database verification task.
struct DoesAutoDDBVerifyTaskNeedToBeRunHXRet_t {
    int32_t archGroupId = 0;
    int32_t archCopyId = 0;
    int32_t sidbStoreId = 0;
    int32_t eventId = 0;
};
