#pragma once
// The media manager's record of a media agent and the index-server answer built from it.
// Fields the library does not read are named by their place in the record,
// counted from 1 (after the head, where there is one). Constructors zero every field.
#include <cstdint>

#include "platform/mm/MMSHeaders.h"

// The owned text is allocated with new[] by whoever fills the record.
struct MMGetMediaAgentInfo_t {
    MMGetMediaAgentInfo_t() = default;
    ~MMGetMediaAgentInfo_t() {
        delete[] field18;
        field18 = nullptr;
    }
    MMGetMediaAgentInfo_t(const MMGetMediaAgentInfo_t&) = delete;
    MMGetMediaAgentInfo_t& operator=(const MMGetMediaAgentInfo_t&) = delete;

    int32_t hostClientId = 0;
    int32_t field2 = 0;
    int32_t field3 = 0;
    int32_t field4 = 0;
    int32_t field5 = 0;
    int32_t field6 = 0;
    int32_t field7 = 0;
    int32_t field8 = 0;
    int32_t numIdxAccessPaths = 0;
    char field10[256] = "";
    char field11[256] = "";
    char field12[256] = "";
    int32_t field13 = 0;
    int32_t field14 = 0;
    int32_t field15 = 0;
    char field16[511] = {};
    char field17[256] = "";
    char* field18 = nullptr;  // owned
    char field19[256] = "";
    char field20[1021] = "";
    char field21[2049] = {};
    int32_t field22 = 0;
    int64_t field23 = 0;
    int64_t field24 = 0;
    int32_t field25 = 0;
    int64_t field26 = 0;
    int64_t field27 = 0;
    int64_t field28 = 0;
    int32_t field29 = 0;
};

struct IndexCacheInfo {
    int32_t field1 = 0;
    char field2[1024] = {};
    char field3[2048] = {};
    char field4[256] = {};
};

struct MMGetMedAgentInfoResp {
    MMSResponseHdr hdr;
    int32_t field1 = 0;
    int32_t field2 = 0;
    int32_t field3 = 0;
    int32_t field4 = 0;
    int32_t field5 = 0;
    int32_t hostClientId = 0;
    IndexCacheInfo indexCache;
};
