#pragma once
// The media manager's description of a medium for a data mover in the layout
// of version 70: the version-100 record (platform/mm/MMDataMoverInfo.h)
// without its fields 52 to 56 and with field 10 of 32 bits. Fields are named
// as in that record. Zeroed when constructed; ArchiveManagerHX::assignStruct
// converts a version-100 record into it.
#include <cstdint>

struct MMMediaInfoForDM {
    int32_t mediaId = 0;
    char field2[256] = {};
    char field3[300] = {};
    int32_t field4 = 0;
    int32_t field5 = 0;
    int32_t field6 = 0;
    char field7[80] = {};
    int32_t field8 = 0;
    int32_t field9 = 0;
    int32_t field10 = 0;
    int32_t field11 = 0;
    int32_t field12 = 0;
    int32_t libraryId = 0;
    int32_t field14 = 0;
    int32_t field15 = 0;
    int64_t field16 = 0;
    int32_t field17 = 0;
    int32_t field18 = 0;
    char field19[64] = {};
    int32_t field20 = 0;
    int32_t field21 = 0;
    int32_t field22 = 0;
    int32_t field23 = 0;
    int32_t field24 = 0;
    int32_t field25 = 0;
    int32_t field26 = 0;
    int32_t mountPathId = 0;
    int32_t field28 = 0;
    int32_t mediaKind = 0;  // 7: the medium lies on a mount path
    int32_t field30 = 0;
    int32_t field31 = 0;
    int32_t field32 = 0;
    char field33[256] = {};
    char field34[256] = {};
    char field35[1024] = {};
    char field36[2048] = {};
    int32_t field37 = 0;
    int64_t field38 = 0;
    int32_t deviceValue = 0;
    int32_t field40 = 0;
    char field41[128] = {};
    char field42[1024] = {};
    char field43[2048] = {};
    char field44[300] = {};
    char field45[256] = {};
    char field46[80] = {};
    int32_t field47 = 0;
    int32_t field48 = 0;
    int32_t field49 = 0;
    int32_t field50 = 0;
    int32_t field51 = 0;
    char field57[64] = {};
};
