#pragma once
// A number option of a chunk handler's job task that counts as set: the read
// succeeds and the value, taken as signed, is at least 1.
#include "platform/jobs/EvTask.h"

inline bool jobOptionSet(const EvTask& task, int optionId, long long& value) {
    unsigned long long raw = 0;
    if (task.getOptionULong(optionId, raw) != 0 || static_cast<long long>(raw) < 1) return false;
    value = static_cast<long long>(raw);
    return true;
}
