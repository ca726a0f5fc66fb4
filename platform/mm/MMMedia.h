#pragma once
// The media manager's row of one medium, as MMMediaDB fills it.
// Fields the library does not read are named by their place in the record,
// counted from 1. The constructor zeroes every number and empties every text.
#include <cstdint>

// The owned text is allocated with new[] by whoever fills the record.
struct MMMedia_t {
    MMMedia_t() = default;
    ~MMMedia_t() {
        delete[] field24;
        field24 = nullptr;
    }
    MMMedia_t(const MMMedia_t&) = delete;
    MMMedia_t& operator=(const MMMedia_t&) = delete;

    int32_t mediaId = 0;
    char field2[301] = "";
    char field3[257] = "";
    int32_t field4 = 0;
    int64_t field5 = 0;
    int32_t field6 = 0;
    int64_t field7 = 0;
    int64_t field8 = 0;
    int32_t field9 = 0;
    int32_t field10 = 0;
    int64_t field11 = 0;
    int32_t field12 = 0;
    char field13[34] = "";
    int32_t field14 = 0;
    int32_t field15 = 0;
    int32_t field16 = 0;
    int32_t field17 = 0;
    int32_t field18 = 0;
    int32_t field19 = 0;
    int32_t field20 = 0;
    int64_t field21 = 0;
    int32_t field22 = 0;
    int32_t field23 = 0;
    char* field24 = nullptr;
    int32_t field25 = 0;
    int64_t field26 = 0;
    int32_t field27 = 0;
    int64_t field28 = 0;
    int32_t field29 = 0;
    int32_t field30 = 0;
    int32_t field31 = 0;
    int32_t field32 = 0;
    int32_t field33 = 0;
    int32_t field34 = 0;
    int32_t field35 = 0;
    int64_t field36 = 0;
    // The hardware encryption key that the medium's chunks may share, in the
    // catalogue's stored form; empty when the medium has none.
    char hwEncKey[115] = "";
};
