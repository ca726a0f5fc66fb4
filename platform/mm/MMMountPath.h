#pragma once
// A mount path of a library as the media manager lists it. The rest of its
// record is the media manager's own; the library reads these two fields and
// releases the lists it is given.
#include <cstdint>

struct MMMountPath_t {
    int32_t mountPathId = 0;
    int32_t mountPathTypeId = 0;  // 7: cloud storage
};
