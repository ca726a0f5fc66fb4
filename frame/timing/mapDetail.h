#pragma once
#include <cstdint>
#include <string>

// One row of the timing table: the shortest and longest handler time of a
// message name (seconds; min 0.0 means none yet) and the number of messages.
struct mapDetail {
    std::string name;
    double min = 0.0;
    double max = 0.0;
    int32_t count = 0;
};
