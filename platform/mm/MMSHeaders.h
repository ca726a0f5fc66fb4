#pragma once
// The heads of the media manager's requests and responses. Their fields are the
// media manager's own; the library only zeroes them.
// Fields the library does not read are named by their place in the record,
// counted from 1 (after the head, where there is one). Constructors zero every field.
#include <cstdint>

struct MMSRequestHdr {
    int32_t field1 = 0;
    char field2[4] = {};
    int64_t field3 = 0;
    int32_t field4 = 0;
    int32_t field5 = 0;
    int32_t field6 = 0;
    int32_t field7 = 0;
};

struct MMSResponseHdr {
    int32_t field1 = 0;
    char field2[4] = {};
    int32_t field3 = 0;
    int64_t field4 = 0;
    int32_t field5 = 0;
    int32_t field6 = 0;
};
