#pragma once
// Records of a copy's application region map. The entries and their texts are
// allocated by the handler and released after the send.
#include <cstdint>
#include <string>

struct ZKA_GetCopyAppRegionMapReq_t {
    int32_t copyId = 0;  // must be above 0
    int32_t appId = 0;
    int32_t srcRegionId = 0;
};

struct CopyAppRegionMap_t {
    uint32_t srcRegionId = 0;
    char* srcRegionName = nullptr;
    char* srcRegionCode = nullptr;
    uint32_t destRegionId = 0;
    char* destRegionName = nullptr;
    char* destRegionCode = nullptr;
};

struct ZKA_GetCopyAppRegionMapResp_t {
    uint32_t count = 0;
    CopyAppRegionMap_t* entries = nullptr;
    uint64_t status = 0;  // 0, 9 (invalid copy id) or 2 (no mapping or a database error)
};

// One mapping row while the list is gathered.
struct CopyAppRegionMapRet_t {
    int srcRegionId = 0;
    std::string srcRegionName;
    std::string srcRegionCode;
    int destRegionId = 0;
    std::string destRegionName;
    std::string destRegionCode;
};
