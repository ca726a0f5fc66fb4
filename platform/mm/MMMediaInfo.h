#pragma once
// The media manager's answers about one medium: its description and its library.
// Fields the library does not read are named by their place in the record,
// counted from 1 (after the head, where there is one). Constructors zero every field.
#include <cstdint>

#include "platform/mm/MMSHeaders.h"

struct MMGetMediaInfoReq {
    MMSRequestHdr hdr;
    int32_t mediaId = 0;
};

struct MMGetMediaInfoResp {
    MMSResponseHdr hdr;
    int32_t field1 = 0;
    int32_t field2 = 0;
    int64_t field3 = 0;
    int32_t field4 = 0;
    char mediaLabel[256] = {};
    char exportLocationName[64] = {};
    char field7[10] = {};
    int32_t exportLocationId = 0;
    char field9[32] = {};
    int64_t field10 = 0;
    int32_t field11 = 0;
    int32_t field12 = 0;
    int32_t field13 = 0;
    int32_t field14 = 0;
    char field15[300] = {};
    int32_t field16 = 0;
    int32_t field17 = 0;
    int32_t field18 = 0;
    int32_t field19 = 0;
    int32_t field20 = 0;
    int32_t field21 = 0;
    int32_t field22 = 0;
    char field23[256] = {};
    int32_t field24 = 0;
};

struct MMLibInfo {
    int32_t libraryId = 0;
    char field2[128] = {};
};

struct MMGetLibForMediaReq {
    MMSRequestHdr hdr;
    int32_t mediaId = 0;
};

struct MMGetLibForMediaResp {
    MMSResponseHdr hdr;
    MMLibInfo libInfo;
};
